// Cuts a local file of lines into request bodies of whole lines. The file is
// read one slice at a time, so a large file never sits in memory whole, and
// decoded as a stream: a character whose bytes straddle two slices is held
// by the decoder until its last byte arrives, and text is only ever cut
// after a newline, so no line (and no character) is split between bodies.
(function () {
  'use strict';

  var NEWLINE = '\n';

  // Splits text that ends with a newline into pieces of at most maxLines
  // lines each.
  function splitLines(text, maxLines) {
    var pieces = [];
    var start = 0;
    var lines = 0;
    for (var at = text.indexOf(NEWLINE); at !== -1; at = text.indexOf(NEWLINE, at + 1)) {
      if (++lines === maxLines) {
        pieces.push({text: text.slice(start, at + 1), lines: lines});
        start = at + 1;
        lines = 0;
      }
    }
    if (start < text.length) pieces.push({text: text.slice(start), lines: lines});
    return pieces;
  }

  function countLines(text) {
    var lines = 0;
    for (var at = text.indexOf(NEWLINE); at !== -1; at = text.indexOf(NEWLINE, at + 1)) lines++;
    return lines;
  }

  // One pass over `blob`. next() resolves to the next body, or to null after
  // the last one; it rejects with a readable message when the file is not
  // UTF-8 or cannot be read. Calls must not overlap.
  //
  // A body holds the whole lines of one slice of sliceBytes plus the end of
  // the line the previous slice cut; so it is at most sliceBytes and one
  // line long, and never has more than maxLines lines.
  function LineChunks(blob, sliceBytes, maxLines) {
    this.blob = blob;
    this.sliceBytes = sliceBytes;
    this.maxLines = maxLines;
    this.offset = 0;        // bytes of the file read so far
    this.linesBefore = 0;   // lines in the bodies handed out so far
    this.pending = '';      // text read after the last newline
    this.ready = [];        // whole-line pieces not yet handed out
    this.finished = false;
    // Fatal: a file that is not UTF-8 is refused rather than sent with
    // replacement characters in place of its bytes.
    this.decoder = new TextDecoder('utf-8', {fatal: true});
    this.encoder = new TextEncoder();
  }

  LineChunks.prototype.body = function (piece) {
    var firstLine = this.linesBefore + 1;
    this.linesBefore += piece.lines;
    return {
      bytes: this.encoder.encode(piece.text),
      firstLine: firstLine,
      lastLine: this.linesBefore,
      lines: piece.lines
    };
  };

  LineChunks.prototype.decode = function (buffer, stream) {
    try {
      return this.decoder.decode(buffer, {stream: stream});
    } catch (e) {
      throw new Error('The file is not UTF-8 text: bytes before byte ' + this.offset + ' do not decode as UTF-8.');
    }
  };

  LineChunks.prototype.next = function () {
    var self = this;
    if (self.ready.length > 0) return Promise.resolve(self.body(self.ready.shift()));
    if (self.finished) return Promise.resolve(null);
    if (self.offset >= self.blob.size) {
      self.finished = true;
      // The last line needs no newline; a character cut off by the end of
      // the file fails here.
      var tail = self.pending + self.decode(undefined, false);
      self.pending = '';
      if (tail === '') return Promise.resolve(null);
      return Promise.resolve(self.body({text: tail, lines: countLines(tail) + 1}));
    }
    var end = Math.min(self.offset + self.sliceBytes, self.blob.size);
    return self.blob.slice(self.offset, end).arrayBuffer().then(function (buffer) {
      self.offset = end;
      var text = self.pending + self.decode(buffer, true);
      var cut = text.lastIndexOf(NEWLINE) + 1;
      self.pending = text.slice(cut);
      self.ready = splitLines(text.slice(0, cut), self.maxLines);
      return self.next();
    }, function (error) {
      throw new Error('The file could not be read: ' + (error && error.message || error));
    });
  };

  angular.module('nimbo').value('lineChunks', function (blob, sliceBytes, maxLines) {
    return new LineChunks(blob, sliceBytes, maxLines);
  });
})();
