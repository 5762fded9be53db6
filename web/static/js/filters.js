// Display filters. All of them return text; AngularJS interpolation inserts
// it as text, never as markup.
(function () {
  'use strict';

  function durationText(nanoseconds) {
    if (nanoseconds === undefined || nanoseconds === null || isNaN(nanoseconds)) {
      return '';
    }
    var units = [['s', 1e9], ['ms', 1e6], ['µs', 1e3]];
    for (var i = 0; i < units.length; i++) {
      if (Math.abs(nanoseconds) >= units[i][1]) {
        return (nanoseconds / units[i][1]).toFixed(nanoseconds >= 10 * units[i][1] ? 0 : 1) + ' ' + units[i][0];
      }
    }
    return Math.round(nanoseconds) + ' ns';
  }

  angular.module('nimbo')
    .filter('duration', function () { return durationText; })
    .filter('bytes', function () {
      return function (bytes) {
        if (bytes === undefined || bytes === null || isNaN(bytes)) {
          return '';
        }
        var units = ['B', 'KiB', 'MiB', 'GiB', 'TiB'];
        var i = 0;
        while (Math.abs(bytes) >= 1024 && i < units.length - 1) {
          bytes /= 1024;
          i++;
        }
        return (i === 0 ? bytes : bytes.toFixed(1)) + ' ' + units[i];
      };
    })
    // A stored field's value: arrays list their values, other values print
    // in their JSON form unless they are strings.
    .filter('fieldValue', function () {
      return function (value) {
        if (angular.isArray(value)) {
          return value.map(function (v) { return typeof v === 'string' ? v : JSON.stringify(v); }).join(', ');
        }
        return typeof value === 'string' ? value : JSON.stringify(value);
      };
    })
    .filter('prettyJson', function () {
      return function (value) { return angular.toJson(value, 2); };
    });
})();
