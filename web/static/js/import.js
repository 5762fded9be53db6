// The import tab: sends a local JSON-lines file to the bulk route in bounded
// requests, one after another, and shows the progress, the outcome and the
// failed lines by their line number in the file.
(function () {
  'use strict';

  var KiB = 1024;
  // Errors kept for the list; the server reports at most 100 per request,
  // and the counts stay exact beyond either limit.
  var MAX_LISTED_ERRORS = 1000;

  angular.module('nimbo')
    .controller('ImportCtrl', ['$scope', '$q', 'nimboApi', 'lineChunks', function ($scope, $q, nimboApi, lineChunks) {
      $scope.form = {file: null, idField: '', requestKiB: 4096, maxLines: 5000};
      $scope.run = null;

      $scope.choose = function (file) {
        $scope.form.file = file || null;
        $scope.formError = null;
      };

      $scope.running = function () { return !!$scope.run && $scope.run.state === 'running'; };

      function isCount(value) { return typeof value === 'number' && value >= 1 && Math.floor(value) === value; }

      function settingsError() {
        var form = $scope.form;
        if (!form.file) return 'Choose a JSON-lines file to import.';
        if (!isCount(form.requestKiB)) return 'The request size must be a whole number of KiB, at least 1.';
        if (!isCount(form.maxLines)) return 'The lines per request must be a whole number, at least 1.';
        return null;
      }

      function lineRange(chunk) {
        return chunk.firstLine === chunk.lastLine ? 'line ' + chunk.firstLine
          : 'lines ' + chunk.firstLine + '–' + chunk.lastLine;
      }

      // Adds a request's counts, its line numbers moved to the file's.
      function acknowledge(run, chunk, counts) {
        run.indexed += counts.indexed || 0;
        run.failed += counts.failed || 0;
        (counts.errors || []).forEach(function (error) {
          if (run.errors.length < MAX_LISTED_ERRORS) {
            run.errors.push({line: chunk.firstLine + error.line - 1, error: String(error.error)});
          }
        });
      }

      function hasCounts(data) { return !!data && typeof data === 'object' && 'indexed' in data; }

      function failureMessage(run, chunk, failure) {
        var acked = run.lines > 0 ? 'Lines 1–' + run.lines + ' were acknowledged' : 'No line was acknowledged';
        if (failure.status === 413) {
          return 'The server refused request ' + run.requests + ' (' + lineRange(chunk) + ', ' +
            chunk.bytes.byteLength + ' bytes) as too large: ' + failure.message + ' ' + acked +
            '; nothing from line ' + chunk.firstLine + ' on was indexed. Lower the request size and import the file ' +
            'again: lines already indexed are replaced, not doubled.';
        }
        if (failure.status <= 0) {
          return 'The server could not be reached while sending ' + lineRange(chunk) +
            '; whether they were indexed is unknown. ' + acked + '.';
        }
        // A body the server only partly received answers with counts, which
        // are already added to the run's and listed with its failed lines.
        var reason = hasCounts(failure.data)
          ? 'the server kept ' + failure.data.indexed + ' of its documents (its failed lines are listed below).'
          : failure.message;
        return 'Request ' + run.requests + ' (' + lineRange(chunk) + ') failed with status ' + failure.status + ': ' +
          reason + ' ' + acked + ' before it; nothing after line ' + chunk.lastLine + ' was sent.';
      }

      function updateRate(run) {
        var seconds = (Date.now() - run.started) / 1000;
        run.seconds = seconds;
        run.docsPerSecond = seconds > 0 ? Math.round((run.indexed + run.failed) / seconds) : 0;
        run.percent = run.size > 0 ? Math.floor(100 * run.bytes / run.size) : 100;
      }

      $scope.start = function () {
        $scope.formError = settingsError();
        if ($scope.formError) return;
        var form = $scope.form;
        var chunks = lineChunks(form.file, form.requestKiB * KiB, form.maxLines);
        var run = $scope.run = {
          fileName: form.file.name, size: form.file.size, idField: form.idField.trim(),
          state: 'running', started: Date.now(), requests: 0,
          bytes: 0, lines: 0, indexed: 0, failed: 0, errors: [], percent: 0, docsPerSecond: 0
        };

        function finish(state, message) {
          run.state = state;
          run.message = message || null;
          updateRate(run);
          if (state === 'done') run.percent = 100;
        }

        function step() {
          return $q.when(chunks.next()).then(function (chunk) {
            if (!chunk) return finish('done');
            if (run.cancelRequested) return finish('cancelled');
            run.requests++;
            run.sending = lineRange(chunk);
            return nimboApi.bulk($scope.indexName, run.idField, chunk.bytes).then(function (counts) {
              acknowledge(run, chunk, counts);
              run.bytes += chunk.bytes.byteLength;
              run.lines = chunk.lastLine;
              updateRate(run);
              if (run.cancelRequested) return finish('cancelled');
              return step();
            }, function (failure) {
              if (hasCounts(failure.data)) acknowledge(run, chunk, failure.data);
              finish('failed', failureMessage(run, chunk, failure));
            });
          }, function (error) {
            finish('failed', (error && error.message) || String(error));
          });
        }
        step();
      };

      $scope.cancel = function () {
        if ($scope.running()) $scope.run.cancelRequested = true;
      };
      // Nobody would see an import that went on after its page is left.
      $scope.$on('$destroy', $scope.cancel);
    }]);
})();
