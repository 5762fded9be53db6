// The web interface end to end in headless chromium: creating an index with
// the mapping editor (custom analyzer, live analysis), indexing, searching
// with hits, highlighted fragments and explanations, paging by address, deleting a
// document and an index, the monitor's live charts, importing a JSON-lines
// file in bounded requests, that markup in documents, names, mappings and
// errors is shown as text and never runs, and asking for an API key when the
// server has keys.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

import { launchBrowser } from './browser.mjs';
import { startExplorer } from './explorer.mjs';

const OUT = process.env.NIMBO_BROWSER_OUT || join(process.cwd(), 'browser-screenshots');
const INDEX = 'articles';
const ANALYZER = 'plain_words';
// Markup that would run or render if any value were inserted as HTML. Each
// payload sets window.__pwned to say where it got through.
const HOSTILE_ID = '<img src=x onerror="window.__pwned=\'id\'">';
const HOSTILE_INDEX = '<img src=x onerror=window.__pwned=index>';
const HOSTILE_DOC = {
  title: '<script>window.__pwned="title"</script> fox',
  body: 'hostile <img src=x onerror="window.__pwned=\'body\'"> fox <b class="injected">bold</b>',
};

let explorer;
let browser;
let page;
const pageErrors = [];
const dialogs = [];

async function api(method, path, body) {
  const answer = await fetch(explorer.base + path, {
    method,
    body: body === undefined ? undefined : JSON.stringify(body),
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
  });
  const text = await answer.text();
  return { status: answer.status, text, json: () => JSON.parse(text) };
}

async function screenshot(name) {
  await page.screenshot({ path: join(OUT, `${name}.png`), fullPage: true });
}

// Nothing of the hostile values ran, and none of them became an element.
async function assertInert() {
  assert.equal(await page.evaluate(() => window.__pwned), undefined, 'a hostile value ran as script');
  const elements = await page.evaluate(() =>
    document.querySelectorAll('[onerror], [onload], img[src="x"], script:not([src]), b.injected').length);
  assert.equal(elements, 0, 'a hostile value became an element');
  assert.deepEqual(dialogs, []);
  assert.deepEqual(pageErrors, []);
}

async function go(path) {
  await page.goto(explorer.base + path);
  await page.waitForFunction(() => window.angular && (document.querySelector('[ng-view]')?.children.length || 0) > 0);
}

async function openTab(title) {
  await page.click(`.nimbo-tabs a:text-is("${title}")`);
}

// The import tab's request bound, small enough that the file below spans
// many requests.
const IMPORT_SLICE = 4096;
const IMPORT_MARKUP = '<img src=x onerror="window.__pwned=\'import\'"> <b class="injected">markup</b> imported';

// A few thousand lines: two that fail (lines 7 and 2101), one with markup in
// a value, one whose euro sign straddles the third slice boundary (its three
// bytes are split 1 + 2 between two reads), and no newline after the last.
function importFile() {
  const lines = [];
  let size = 0;
  const push = (line) => { lines.push(line); size += Buffer.byteLength(line) + 1; };
  const row = () => push(JSON.stringify({ _id: `row-${lines.length + 1}`, title: `imported row ${lines.length + 1}` }));
  while (lines.length < 6) row();
  push('{"title": "unterminated');
  push(JSON.stringify({ _id: 'markup', title: IMPORT_MARKUP }));
  const boundary = 3 * IMPORT_SLICE;
  while (size + 120 < boundary) row();
  const prefix = '{"_id":"straddle","title":"';
  const straddleTitle = ' '.repeat(boundary - 1 - size - Buffer.byteLength(prefix)) + '€uro crossing';
  push(`${prefix}${straddleTitle}"}`);
  assert.equal(Buffer.from(lines.join('\n')).subarray(boundary - 1, boundary + 2).toString(), '€');
  while (lines.length < 2100) row();
  push('[1, 2, 3]');
  while (lines.length < 3000) row();
  return { text: lines.join('\n'), straddleTitle, longestLine: Math.max(...lines.map((line) => Buffer.byteLength(line))) };
}

async function createIndex(name) {
  assert.equal((await api('PUT', `/api/${name}`)).status, 200);
}

async function startImport(settings) {
  await page.fill('#import-id-field', settings.idField || '');
  if (!(await page.$eval('.nimbo-import-advanced', (details) => details.open))) {
    await page.click('.nimbo-import-advanced summary');
  }
  await page.fill('#import-request-kib', String(settings.kib));
  await page.fill('#import-max-lines', String(settings.maxLines));
  await page.click('#import-start');
}

const BULK = /\/_bulk(\?|$)/;

// Each bulk request's body, in the order sent, until stop() is called.
function recordBulkBodies() {
  const bodies = [];
  const listener = (request) => {
    if (BULK.test(request.url())) bodies.push(request.postDataBuffer());
  };
  page.on('request', listener);
  return { bodies, stop: () => page.off('request', listener) };
}

describe('web interface', () => {
  before(async () => {
    mkdirSync(OUT, { recursive: true });
    explorer = await startExplorer(process.env.NIMBO_EXPLORER);
    browser = await launchBrowser();
    page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    page.setDefaultTimeout(10000);
    page.on('pageerror', (error) => pageErrors.push(error.message));
    page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });
  });

  after(async () => {
    await browser?.close();
    await explorer?.stop();
  });

  test('the list says what to do when there are no indexes', async () => {
    await go('/');
    assert.match(page.url(), /\/indexes\/$/);
    await page.waitForSelector('.nimbo-empty');
    assert.match(await page.textContent('.nimbo-empty'), /No indexes yet/);
    await screenshot('index-list-empty');
    await assertInert();
  });

  test('an index is created in the editor with a custom analyzer checked by live analysis', async () => {
    await page.click('#new-index');
    await page.waitForURL(/\/indexes\/_new$/);
    await page.fill('#new-index-name', INDEX);
    const editorTab = (title) => page.click(`.nimbo-mapping-editor .nav-tabs a:text-is("${title}")`);
    await editorTab('Analysis');

    // A word list, a stop filter over it, and an analyzer using the filter.
    await page.click('#components-token_maps .nimbo-add-component');
    await page.fill('#wordListName', 'noise');
    await page.fill('#wordListNewWord', 'the a');
    await page.press('#wordListNewWord', 'Enter');
    await page.click('.modal-footer .btn-primary');
    await page.waitForSelector('#wordListName', { state: 'detached' });
    assert.match(await page.textContent('#components-token_maps'), /noise\s+2 words/);

    await page.click('#components-token_filters .nimbo-add-component');
    await page.fill('#tokenFilter-name', 'drop_noise');
    await page.selectOption('#tokenFilter-type', { label: 'stop_tokens' });
    await page.selectOption('#stop_token_map', { label: 'noise' });
    await page.click('#tokenFilter-save');
    await page.waitForSelector('#tokenFilter-name', { state: 'detached' });

    await page.click('#components-analyzers .nimbo-add-component');
    await page.fill('#analyzer-name', ANALYZER);
    await page.selectOption('#analyzer-tokenizer', { label: 'whitespace' });
    for (const filter of ['to_lower', 'drop_noise']) {
      await page.selectOption('#analyzer-add-tokenfilter', { label: filter });
      await page.click('#analyzer-add-tokenfilter-button');
    }
    await page.fill('#analyzer-sample', 'The Quick <b>FOX</b> a Jumps');
    // The server's tokens for the analyzer as it stands in the dialog, shown
    // as text: the markup is a term, not an element.
    const tokens = () => page.evaluate(() => [...document.querySelectorAll('.nimbo-tokens tbody tr')]
      .map((row) => [...row.children].slice(0, 2).map((cell) => cell.textContent.trim()).join(':')).join('|'));
    await page.waitForFunction(() => document.querySelectorAll('.nimbo-tokens tbody tr').length === 3);
    assert.equal(await tokens(), '2:quick|3:<b>fox</b>|5:jumps');
    // Taking the stop filter out brings the stop words back.
    await page.click('.nimbo-analyzer-dialog .nimbo-ordered li:has-text("drop_noise") button.close');
    await page.waitForFunction(() => document.querySelectorAll('.nimbo-tokens tbody tr').length === 5);
    await page.selectOption('#analyzer-add-tokenfilter', { label: 'drop_noise' });
    await page.click('#analyzer-add-tokenfilter-button');
    await page.waitForFunction(() => document.querySelectorAll('.nimbo-tokens tbody tr').length === 3);
    await screenshot('mapping-editor-analyzer');
    await page.click('#analyzer-save');
    await page.waitForSelector('#analyzer-name', { state: 'detached' });
    assert.match(await page.textContent('#components-analyzers'), new RegExp(`${ANALYZER}\\s+whitespace → to_lower → drop_noise`));

    // The title property gets a text field analysed by the new analyzer.
    await editorTab('Document mapping');
    await page.fill('.nimbo-new-property', 'title');
    await page.press('.nimbo-new-property', 'Enter');
    await page.click('.nimbo-property button:text-is("+ text field")');
    await page.selectOption('.nimbo-fields tbody tr td:nth-child(3) select', { label: ANALYZER });
    await screenshot('mapping-editor');

    await editorTab('JSON');
    const sent = JSON.parse(await page.textContent('#mapping-editor-json'));
    assert.deepEqual(sent.analysis.analyzers[ANALYZER],
      { type: 'custom', tokenizer: 'whitespace', token_filters: ['to_lower', 'drop_noise'] });
    assert.deepEqual(sent.analysis.token_filters.drop_noise, { type: 'stop_tokens', stop_token_map: 'noise' });
    assert.deepEqual(sent.analysis.token_maps.noise, { type: 'custom', tokens: ['the', 'a'] });
    assert.deepEqual(sent.default_mapping.properties.title.fields, [{ type: 'text', analyzer: ANALYZER, store: true,
      index: true, include_in_all: true, docvalues: true, include_term_vectors: true }]);

    await page.click('#create-index');
    await page.waitForURL(new RegExp(`/indexes/${INDEX}$`));
    await page.waitForFunction(() => document.querySelector('#doc-count')?.textContent.trim() === '0');
    const stored = (await api('GET', `/api/${INDEX}`)).json();
    assert.equal(stored.mapping.default_mapping.properties.title.fields[0].analyzer, ANALYZER);
    assert.deepEqual(stored.mapping.analysis.token_filters.drop_noise, sent.analysis.token_filters.drop_noise);
    await assertInert();
  });

  test('a component the server refuses keeps its dialog open with the reason', async () => {
    await go('/indexes/_new');
    await page.click('.nimbo-mapping-editor .nav-tabs a:text-is("Analysis")');
    await page.click('#components-tokenizers .nimbo-add-component');
    await page.fill('#tokenizer-name', 'broken');
    await page.selectOption('#tokenizer-type', { label: 'regexp' });
    await page.fill('#regexp', '(unclosed');
    await page.click('#tokenizer-save');
    await page.waitForSelector('.nimbo-dialog-error');
    assert.match(await page.textContent('.nimbo-dialog-error'), /error parsing index mapping/);
    assert.ok(await page.isVisible('#tokenizer-name'));
    await page.click('.modal-footer button:text-is("Cancel")');
  });

  test('the editor maps types, defines date-time parsers and renames a component it edits', async () => {
    await go('/indexes/_new');
    await page.fill('#new-index-name', 'typed');
    const editorTab = (title) => page.click(`.nimbo-mapping-editor .nav-tabs a:text-is("${title}")`);

    await editorTab('Analysis');
    await page.fill('input[ng-model="parsers.form.name"]', 'day');
    await page.fill('textarea[ng-model="parsers.form.layouts"]', '2006-01-02\n02.01.2006');
    await page.click('button:text-is("Add parser")');
    await page.click('#components-char_filters .nimbo-add-component');
    await page.fill('#charFilter-name', 'dashes');
    await page.selectOption('#charFilter-type', { label: 'regexp' });
    await page.fill('#regexp', '-+');
    await page.click('#charFilter-save');
    await page.waitForSelector('#charFilter-name', { state: 'detached' });
    await page.click('#components-char_filters button:text-is("Edit")');
    assert.equal(await page.inputValue('#regexp'), '-+');
    await page.fill('#charFilter-name', 'hyphens');
    await page.click('#charFilter-save');
    await page.waitForSelector('#charFilter-name', { state: 'detached' });
    assert.deepEqual(await page.locator('#components-char_filters .nimbo-component-name').allTextContents(), ['hyphens']);

    // A type whose "published" property is a date in the new parser's form.
    await editorTab('Types');
    await page.fill('#new-type-name', 'book');
    await page.press('#new-type-name', 'Enter');
    const book = page.locator('.nimbo-type-panel', { hasText: 'book' });
    await book.locator('.nimbo-new-property').fill('published');
    await book.locator('.nimbo-new-property').press('Enter');
    await book.locator('button:text-is("+ datetime")').click();
    await book.locator('.nimbo-fields tbody tr td:nth-child(3) select').selectOption({ label: 'day' });

    await page.click('#create-index');
    await page.waitForURL(/\/indexes\/typed$/);
    const mapping = (await api('GET', '/api/typed')).json().mapping;
    assert.deepEqual(mapping.analysis.date_time_parsers.day, { type: 'flexiblefmt', layouts: ['2006-01-02', '02.01.2006'] });
    assert.deepEqual(Object.keys(mapping.analysis.char_filters), ['hyphens']);
    assert.equal(mapping.analysis.char_filters.hyphens.regexp, '-+');
    assert.deepEqual(mapping.types.book.properties.published.fields,
      [{ type: 'datetime', date_format: 'day', store: true, index: true, include_in_all: true, docvalues: true }]);
    assert.equal((await api('PUT', '/api/typed/b1', { _type: 'book', published: '17.12.2026' })).status, 200);
    assert.equal((await api('DELETE', '/api/typed')).status, 200);
    await assertInert();
  });

  test('documents are indexed through the form', async () => {
    await go(`/indexes/${INDEX}/indexDoc`);
    const documents = [
      ['fox-1', { title: 'Quick brown fox', body: 'The fox jumps over the lazy dog' }],
      ['dog-2', { title: 'Lazy afternoon fox', body: 'A dog sleeps all day' }],
      [HOSTILE_ID, HOSTILE_DOC],
    ];
    for (const [id, body] of documents) {
      await page.fill('#doc-id', id);
      await page.fill('#doc-body', JSON.stringify(body, null, 2));
      await page.click('#index-doc');
      await page.waitForFunction((expected) => document.querySelector('.nimbo-done strong')?.textContent === expected, id);
    }
    await screenshot('index-document');
    // A body that is not JSON is refused before it is sent.
    await page.fill('#doc-id', 'bad');
    await page.fill('#doc-body', '{"title": ');
    await page.click('#index-doc');
    await page.waitForSelector('.nimbo-error');
    assert.match(await page.textContent('.nimbo-error'), /not valid JSON/);
    assert.equal((await api('GET', `/api/${INDEX}/bad`)).status, 404);

    // More documents, so that the results span two pages.
    for (let i = 0; i < 12; i++) {
      assert.equal((await api('PUT', `/api/${INDEX}/more-${i}`, { title: `fox number ${i}` })).status, 200);
    }
    await openTab('Summary');
    await page.waitForFunction(() => document.querySelector('#doc-count')?.textContent.trim() === '15');
    assert.match(await page.textContent('.nimbo-summary'), /title/);
    await screenshot('index-summary');
    await assertInert();
  });

  test('a query string finds hits with scores, stored fields, fragments and an explanation tree', async () => {
    await openTab('Query');
    await page.fill('#query-input', 'fox');
    await page.press('#query-input', 'Enter');
    await page.waitForURL(/\/query\?q=fox$/);
    await page.waitForSelector('#results-summary');
    assert.match(await page.textContent('#results-summary'), /Results\s+1–10\s+of\s+15/);
    assert.equal(await page.locator('.nimbo-hit').count(), 10);
    const scores = await page.locator('.nimbo-hit-score').allTextContents();
    assert.ok(scores.every((s) => Number(s) > 0), `scores ${scores}`);
    assert.ok(await page.locator('.nimbo-hit-fields th:text-is("title")').count() > 0);

    // Each hit shows its highlighted title in place of the stored value.
    const marks = await page.locator('.nimbo-fragment-row mark').allTextContents();
    assert.ok(marks.length >= 10 && marks.every((m) => m.toLowerCase() === 'fox'), `marks ${marks}`);
    assert.equal(await page.locator('.nimbo-hit').first().locator('th:text-is("title")').count(), 1);

    await page.locator('.nimbo-explain-toggle').first().click();
    const tree = page.locator('.nimbo-explanation').first();
    await tree.locator('.nimbo-tree-message').first().waitFor();
    const shown = await tree.locator('.nimbo-tree-message').count();
    assert.ok(shown > 1, 'the explanation shows its children');
    // Deeper levels open on demand.
    await tree.locator('.nimbo-tree-toggle').last().click();
    assert.ok(await tree.locator('.nimbo-tree-message').count() > shown);
    await screenshot('query-results');
    await assertInert();
  });

  test('the page is in the address: next, previous and a bookmarked page 2', async () => {
    await page.click('#page-next');
    await page.waitForURL(/\/query\?q=fox&p=2$/);
    await page.waitForFunction(() => /Results\s+11–15\s+of\s+15/.test(document.querySelector('#results-summary')?.textContent || ''));
    assert.equal(await page.locator('.nimbo-hit').count(), 5);
    const secondPage = page.url();

    await go(new URL(secondPage).pathname + new URL(secondPage).search);
    await page.waitForSelector('#results-summary');
    assert.match(await page.textContent('#results-summary'), /Results\s+11–15\s+of\s+15/);
    assert.equal(await page.inputValue('#query-input'), 'fox');

    await page.click('#page-prev');
    await page.waitForURL(/\/query\?q=fox$/);
    await page.waitForFunction(() => /Results\s+1–10/.test(document.querySelector('#results-summary')?.textContent || ''));
    await page.goBack();
    await page.waitForFunction(() => /Results\s+11–15/.test(document.querySelector('#results-summary')?.textContent || ''));
  });

  test('a query the server refuses shows its message; one that matches nothing says so', async () => {
    await go(`/indexes/${INDEX}/query?q=${encodeURIComponent('"<img src=x onerror=window.__pwned=query>')}`);
    await page.waitForSelector('.nimbo-error');
    assert.match(await page.textContent('.nimbo-error'), /error validating query: .*unterminated quote/);
    assert.equal(await page.inputValue('#query-input'), '"<img src=x onerror=window.__pwned=query>');
    await assertInert();
    await page.fill('#query-input', 'nothingmatchesthis');
    await page.press('#query-input', 'Enter');
    await page.waitForSelector('.nimbo-noresults');
    await screenshot('query-no-results');
  });

  test('markup in a document, its ID, an index name, a mapping and an error is shown as text', async () => {
    await go(`/indexes/${INDEX}/query?q=hostile`);
    await page.waitForSelector('.nimbo-hit');
    assert.equal(await page.textContent('.nimbo-hit-id'), HOSTILE_ID);
    const fields = await page.locator('.nimbo-hit-fields').first().innerText();
    assert.ok(fields.includes(HOSTILE_DOC.title), fields);
    assert.ok(fields.includes(HOSTILE_DOC.body), fields);
    // The body's fragment: the server's mark around the match, the rest the
    // document's markup escaped into text.
    assert.deepEqual(await page.locator('.nimbo-fragment mark').allTextContents(), ['hostile']);
    await page.locator('.nimbo-explain-toggle').first().click();
    await page.locator('.nimbo-explanation .nimbo-tree-message').first().waitFor();
    await assertInert();

    const mapping = {
      types: { [HOSTILE_INDEX]: { enabled: true, dynamic: true } },
      analysis: { analyzers: { "<script>window.__pwned='mapping'</script>": { type: 'custom', tokenizer: 'unicode' } } },
    };
    assert.equal((await api('PUT', `/api/${encodeURIComponent(HOSTILE_INDEX)}`, mapping)).status, 200);
    await go('/indexes/');
    await page.waitForSelector('.nimbo-index-link');
    assert.ok((await page.locator('.nimbo-index-link').allTextContents()).includes(HOSTILE_INDEX));
    await page.click(`.nimbo-index-link:text-is("${HOSTILE_INDEX}")`);
    await page.waitForSelector('#doc-count');
    assert.equal(await page.textContent('.nimbo-index-name'), HOSTILE_INDEX);
    await openTab('Mapping');
    await page.waitForSelector('#mapping-json');
    assert.ok((await page.textContent('#mapping-json')).includes("<script>window.__pwned='mapping'</script>"));
    await assertInert();

    await go(`/indexes/${encodeURIComponent('<img src=x onerror=window.__pwned=missing>')}`);
    await page.waitForSelector('.nimbo-error');
    assert.ok((await page.textContent('.nimbo-error')).includes("no such index '<img src=x onerror=window.__pwned=missing>'"));
    await screenshot('error-state');
    await assertInert();
  });

  test('a document is deleted through the form', async () => {
    await go(`/indexes/${INDEX}/deleteDoc`);
    await page.fill('#delete-doc-id', 'dog-2');
    await page.click('#delete-doc');
    await page.waitForSelector('.nimbo-done');
    await screenshot('delete-document');
    assert.equal((await api('GET', `/api/${INDEX}/dog-2`)).status, 404);
    await openTab('Summary');
    await page.waitForFunction(() => document.querySelector('#doc-count')?.textContent.trim() === '14');
  });

  test('the monitor plots live rates from the diagnostic variables', async () => {
    await go('/monitor/');
    await page.waitForSelector('#chart-updates svg path.path', { state: 'attached' });
    const samples = async () => Number(await page.textContent('#monitor-samples'));
    // The highest point of any line on the updates chart, in chart pixels
    // from the top: the chart's height while every rate is 0.
    const peak = () => page.evaluate(() => Math.min(...[...document.querySelectorAll('#chart-updates svg path.path')]
      .flatMap((p) => [...(p.getAttribute('d') || '').matchAll(/[ML][\d.]+,([\d.]+)/g)].map((m) => Number(m[1])))));
    const before = await samples();
    assert.equal(await peak(), 140, 'updates plotted before any were made');
    for (let i = 0; i < 20; i++) {
      await api('PUT', `/api/${INDEX}/monitor-${i}`, { title: 'monitored' });
    }
    await page.waitForFunction((n) => Number(document.querySelector('#monitor-samples').textContent) >= n + 3, before);
    assert.ok(await peak() < 140, 'the updates chart does not show the updates');
    assert.ok((await page.locator('#chart-alloc svg path.path').count()) > 0);
    assert.match(await page.textContent('#chart-alloc .nimbo-current'), /[1-9][\d.]* (KiB|MiB|GiB)/);
    assert.match(await page.textContent('.nimbo-legend'), new RegExp(INDEX));
    await screenshot('monitor');
    await assertInert();
  });

  test('a JSON-lines file is imported in bounded requests with its failed lines numbered in the file', async () => {
    await createIndex('imported');
    const { text, straddleTitle, longestLine } = importFile();
    const { bodies, stop } = recordBulkBodies();
    await go('/indexes/imported/import');
    await page.setInputFiles('#import-file', { name: 'rows.jsonl', mimeType: 'application/x-ndjson', buffer: Buffer.from(text) });
    assert.equal(await page.textContent('#import-file-name'), 'rows.jsonl');
    await startImport({ kib: IMPORT_SLICE / 1024, maxLines: 50 });
    await page.waitForSelector('#import-done', { timeout: 60000 });
    stop();

    // The bodies are the file cut after newlines, within both bounds.
    assert.equal(Buffer.concat(bodies).toString(), text);
    bodies.slice(0, -1).forEach((body, i) => assert.equal(body.at(-1), 0x0a, `body ${i} ends mid-line`));
    for (const body of bodies) {
      assert.ok(body.toString().split('\n').length <= 51, 'a body holds more than 50 lines');
      // A slice plus the end of the line the slice before it cut.
      assert.ok(body.length <= IMPORT_SLICE + longestLine + 1, `a body of ${body.length} bytes`);
    }
    assert.ok(bodies.length > 60, `${bodies.length} requests`);

    assert.equal(await page.textContent('#import-indexed'), '2,998');
    assert.equal(await page.textContent('#import-failed'), '2');
    assert.equal(await page.textContent('#import-lines'), '3,000');
    assert.match(await page.textContent('.progress-bar'), /100%/);
    const errors = await page.evaluate(() => [...document.querySelectorAll('#import-errors tbody tr')]
      .map((row) => [row.children[0].textContent, row.children[1].textContent]));
    assert.deepEqual(errors.map(([line]) => line), ['7', '2101']);
    assert.ok(errors.every(([, error]) => error.length > 0));
    // The bar slides to its width; the picture is taken once it is full.
    await page.waitForFunction(() => {
      const bar = document.querySelector('.progress-bar');
      return bar.offsetWidth === bar.parentElement.clientWidth;
    });
    await screenshot('import');
    await assertInert();

    assert.equal((await api('GET', '/api/imported/_count')).json().count, 2998);
    assert.equal((await api('GET', '/api/imported/straddle')).json().fields.title, straddleTitle);
    await page.click('#import-done a');
    await page.fill('#query-input', 'imported');
    await page.press('#query-input', 'Enter');
    await page.waitForSelector('#results-summary');
    assert.match(await page.textContent('#results-summary'), /of\s+2,?997/);
    await go('/indexes/imported/query?q=markup');
    await page.waitForSelector('.nimbo-hit');
    assert.equal(await page.textContent('.nimbo-hit-id'), 'markup');
    assert.ok((await page.locator('.nimbo-hit-fields').first().innerText()).includes(IMPORT_MARKUP));
    await assertInert();
  });

  test('an import stops after the request in flight when cancelled, and at a refused or lost request', async () => {
    await createIndex('partial');
    const text = Array.from({ length: 300 }, (_, i) => JSON.stringify({ id: `p${i + 1}`, title: 'partial' })).join('\n');
    await go('/indexes/partial/import');
    // Chosen by dropping the file on the tab.
    const transfer = await page.evaluateHandle((content) => {
      const data = new DataTransfer();
      data.items.add(new File([content], 'partial.jsonl', { type: 'application/x-ndjson' }));
      return data;
    }, text);
    await page.dispatchEvent('#import-drop', 'drop', { dataTransfer: transfer });
    assert.equal(await page.textContent('#import-file-name'), 'partial.jsonl');

    // The second request is answered by `second`; every other reaches the server.
    const stopAtSecond = async (second) => {
      let sent = 0;
      let secondArrived;
      const arrived = new Promise((resolve) => { secondArrived = resolve; });
      await page.unroute(BULK);
      await page.route(BULK, async (route) => {
        if (++sent !== 2) return route.continue();
        secondArrived();
        return second(route);
      });
      await startImport({ idField: 'id', kib: 4096, maxLines: 100 });
      await arrived;
      return () => sent;
    };

    let release;
    const held = new Promise((resolve) => { release = resolve; });
    let sent = await stopAtSecond(async (route) => { await held; await route.continue(); });
    await page.click('#import-cancel');
    await page.waitForSelector('#import-cancel:has-text("Stopping after this request")');
    release();
    await page.waitForSelector('#import-cancelled');
    assert.match(await page.textContent('#import-cancelled'), /acknowledged lines 1–200: 200 documents indexed,\s+0 lines failed\. Nothing after line 200 was sent/);
    assert.equal(sent(), 2);
    assert.equal((await api('GET', '/api/partial/_count')).json().count, 200);

    const failures = [
      [(route) => route.fulfill({ status: 413, contentType: 'text/plain', body: 'request body too large <b class="injected">413</b>' }),
        /refused request 2 \(lines 101–200, \d+ bytes\) as too large: request body too large <b class="injected">413<\/b> Lines 1–100 were acknowledged; nothing from line 101 on was indexed/],
      [(route) => route.abort('connectionreset'),
        /could not be reached while sending lines 101–200; whether they were indexed is unknown\. Lines 1–100 were acknowledged/],
    ];
    for (const [answer, message] of failures) {
      sent = await stopAtSecond(answer);
      await page.waitForSelector('#import-run[data-state="failed"]');
      assert.match(await page.textContent('#import-run .nimbo-error'), message);
      assert.equal(await page.textContent('#import-indexed'), '100');
      assert.equal(sent(), 2);
    }
    await page.unroute(BULK);
    await assertInert();
  });

  test('an index is deleted from the list after confirming', async () => {
    await go('/indexes/');
    const row = page.locator('.nimbo-index-row', { has: page.locator(`.nimbo-index-link:text-is("${INDEX}")`) });
    await row.locator('.nimbo-delete-index').click();
    await page.waitForSelector('.nimbo-confirm');
    assert.ok((await page.textContent('.nimbo-confirm-message')).includes(INDEX));
    // The dialog fades in; the picture is taken once it is fully shown.
    await page.waitForFunction(() => getComputedStyle(document.querySelector('.modal')).opacity === '1');
    await screenshot('delete-index-confirm');
    await page.click('.nimbo-confirm');
    await row.waitFor({ state: 'detached' });
    assert.ok(!(await api('GET', '/api')).json().indexes.includes(INDEX));
    await assertInert();
  });

  test('a server with keys asks for one, keeps it for the session and says when it may only search', async () => {
    const ADMIN_KEY = 'admin-7c1f3a9e-key';
    const SEARCH_KEY = 'search-52d0b8e4-key';
    const keyed = await startExplorer(process.env.NIMBO_EXPLORER, { NIMBO_ADMIN_KEY: ADMIN_KEY, NIMBO_SEARCH_KEY: SEARCH_KEY });
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    try {
      const admin = (method, path, body) => fetch(keyed.base + path, {
        method, body: body && JSON.stringify(body),
        headers: { Authorization: `Bearer ${ADMIN_KEY}`, 'Content-Type': 'application/json' },
      });
      assert.equal((await admin('PUT', '/api/books')).status, 200);
      assert.equal((await admin('PUT', '/api/books/b1', { title: 'the red fox' })).status, 200);

      const tab = await context.newPage();
      tab.setDefaultTimeout(10000);
      const failures = [];
      tab.on('pageerror', (error) => failures.push(error.message));
      tab.on('dialog', (dialog) => { failures.push(dialog.message()); dialog.dismiss(); });
      const consoleLines = [];
      tab.on('console', (message) => consoleLines.push(message.text()));
      const urls = [];
      tab.on('request', (request) => urls.push(request.url()));
      // The prompt on screen (a closing one may still be fading out).
      const prompt = '.modal.in .nimbo-key-prompt';
      const enterKey = async (key) => {
        await tab.fill(`${prompt} #api-key-input`, key);
        await tab.press(`${prompt} #api-key-input`, 'Enter');
      };
      const kept = () => tab.evaluate(() => ({ session: sessionStorage.getItem('nimbo.apiKey'), local: localStorage.length }));
      const listed = () => tab.locator('.nimbo-index-link').allTextContents();

      await tab.goto(`${keyed.base}/indexes/`);
      await tab.waitForSelector(prompt);
      assert.equal(await tab.getAttribute('#api-key-input', 'type'), 'password');
      assert.match(await tab.textContent('.nimbo-key-message'), /needs an API key/);
      await tab.waitForFunction(() => getComputedStyle(document.querySelector('.modal')).opacity === '1');
      await tab.screenshot({ path: join(OUT, 'key-prompt.png'), fullPage: true });

      // Cancelled, the page says what is missing and the bar offers to enter a key.
      await tab.click(`${prompt} button:text-is("Cancel")`);
      await tab.waitForSelector('.nimbo-error');
      assert.match(await tab.textContent('.nimbo-error'), /needs an API key: use “Enter key”/);
      await tab.click('#enter-key');

      // A wrong key is refused and asked for again.
      await enterKey('not-a-key');
      await tab.waitForSelector(`${prompt} .nimbo-key-message.text-danger`);
      assert.match(await tab.textContent(`${prompt} .nimbo-key-message`), /not accepted/);
      assert.equal(await tab.inputValue(`${prompt} #api-key-input`), '');
      assert.deepEqual(await kept(), { session: null, local: 0 });

      // The search key lists and searches, and survives a reload of the tab.
      await enterKey(SEARCH_KEY);
      await tab.waitForSelector('.nimbo-index-link');
      assert.deepEqual(await listed(), ['books']);
      assert.deepEqual(await kept(), { session: SEARCH_KEY, local: 0 });
      assert.ok(await tab.isVisible('#forget-key'));
      await tab.goto(`${keyed.base}/indexes/books/query?q=fox`);
      await tab.waitForSelector('.nimbo-hit');
      assert.equal(await tab.textContent('.nimbo-hit-id'), 'b1');

      // Creating and deleting are refused with a message, and the page keeps
      // what was entered.
      await tab.goto(`${keyed.base}/indexes/_new`);
      await tab.fill('#new-index-name', 'made');
      await tab.click('#create-index');
      await tab.waitForSelector('.nimbo-error');
      assert.match(await tab.textContent('.nimbo-error'), /This key may only search \(read\)/);
      assert.equal(await tab.inputValue('#new-index-name'), 'made');
      await tab.click('.navbar-nav a:text-is("Indexes")');
      await tab.locator('.nimbo-delete-index').click();
      await tab.click('.nimbo-confirm');
      await tab.waitForSelector('.nimbo-error');
      assert.match(await tab.textContent('.nimbo-error'), /This key may only search \(read\)/);
      assert.deepEqual(await listed(), ['books']);

      // Forgetting the key asks again; the admin key creates and deletes.
      await tab.click('#forget-key');
      await tab.waitForSelector(prompt);
      assert.deepEqual(await kept(), { session: null, local: 0 });
      assert.ok(!(await tab.isVisible('#forget-key')));
      await enterKey(ADMIN_KEY);
      await tab.waitForSelector('.nimbo-index-link');
      await tab.locator('.nimbo-delete-index').click();
      await tab.click('.nimbo-confirm');
      await tab.locator('.nimbo-index-link').waitFor({ state: 'detached' });
      await tab.click('#new-index');
      await tab.fill('#new-index-name', 'made');
      await tab.click('#create-index');
      await tab.waitForURL(/\/indexes\/made$/);
      await tab.waitForFunction(() => document.querySelector('#doc-count')?.textContent.trim() === '0');
      assert.deepEqual((await (await admin('GET', '/api')).json()).indexes, ['made']);
      // The monitor's polling sends the key too.
      await tab.click('.navbar-nav a:text-is("Monitor")');
      await tab.waitForFunction(() => Number(document.querySelector('#monitor-samples')?.textContent) >= 2);

      assert.deepEqual(await kept(), { session: ADMIN_KEY, local: 0 });
      for (const key of [ADMIN_KEY, SEARCH_KEY]) {
        assert.ok(!urls.some((url) => url.includes(key)), 'a key in an address');
        assert.ok(!consoleLines.some((line) => line.includes(key)), 'a key on the console');
      }
      assert.deepEqual(failures, []);
    } finally {
      await context.close();
      await keyed.stop();
    }
  });
});
