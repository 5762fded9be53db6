// Reading the process's diagnostic variables (/debug/vars): the per-index
// counters the monitor plots and the process's memory figures, and turning
// two readings into per-second rates.
(function () {
  'use strict';

  // Counters of one index: the engine's statistics sit under "index", the
  // search counters beside them.
  var INDEX_COUNTERS = [
    {key: 'updates', title: 'Updates', unit: '/s', engine: true},
    {key: 'deletes', title: 'Deletes', unit: '/s', engine: true},
    {key: 'index_time', title: 'Index time', unit: 'ms/s', scale: 1e-6, engine: true},
    {key: 'analysis_time', title: 'Analysis time', unit: 'ms/s', scale: 1e-6, engine: true},
    {key: 'searches', title: 'Searches', unit: '/s'},
    {key: 'search_time', title: 'Search time', unit: 'ms/s', scale: 1e-6}
  ];

  function counter(indexVars, spec) {
    var holder = spec.engine ? (indexVars.index || {}) : indexVars;
    var value = holder[spec.key];
    return typeof value === 'number' ? value : 0;
  }

  angular.module('nimbo').factory('expvar', function () {
    return {
      indexCounters: INDEX_COUNTERS,

      // One reading: {time (ms), indexes: {name: {key: value}}, alloc, pauseTotalNs}.
      reading: function (vars, time) {
        var indexes = {};
        var published = (vars.nimbo && vars.nimbo.indexes) || {};
        Object.keys(published).forEach(function (name) {
          var values = {};
          INDEX_COUNTERS.forEach(function (spec) { values[spec.key] = counter(published[name] || {}, spec); });
          indexes[name] = values;
        });
        var memstats = vars.memstats || {};
        return {time: time, indexes: indexes, alloc: memstats.Alloc || 0, pauseTotalNs: memstats.PauseTotalNs || 0};
      },

      // Per-second rates between two readings, by index and counter. An index
      // that is new, or whose counters went back (it was recreated), counts
      // from zero.
      rates: function (previous, current) {
        var seconds = Math.max((current.time - previous.time) / 1000, 1e-3);
        var rates = {};
        Object.keys(current.indexes).forEach(function (name) {
          var before = previous.indexes[name];
          rates[name] = {};
          INDEX_COUNTERS.forEach(function (spec) {
            var now = current.indexes[name][spec.key];
            var delta = before && now >= before[spec.key] ? now - before[spec.key] : 0;
            rates[name][spec.key] = delta / seconds * (spec.scale || 1);
          });
        });
        return {
          indexes: rates,
          pauseRate: Math.max(0, current.pauseTotalNs - previous.pauseTotalNs) / seconds * 1e-6
        };
      }
    };
  });
})();
