// The monitor page: once a second it reads /debug/vars and plots per-index
// rates and the process's memory.
(function () {
  'use strict';

  var WINDOW = 60; // seconds of history kept on each chart
  var PALETTE = ['#2c6aa0', '#d9534f', '#5cb85c', '#f0ad4e', '#8e44ad', '#16a085', '#7f8c8d', '#c0392b'];

  angular.module('nimbo')
    // Draws one time-series chart. `series` is [{name, data: [{x, y}]}]; the
    // chart redraws when `version` changes.
    .directive('nimboChart', function () {
      return {
        restrict: 'E',
        scope: {series: '=', version: '=', unit: '@'},
        template: '<div class="nimbo-chart-wrap"><div class="nimbo-chart-y"></div><div class="nimbo-chart"></div></div>',
        link: function (scope, element) {
          var graph = null;
          var names = '';
          var chartElement = element[0].querySelector('.nimbo-chart');
          var axisElement = element[0].querySelector('.nimbo-chart-y');

          function build() {
            chartElement.innerHTML = '';
            axisElement.innerHTML = '';
            graph = new Rickshaw.Graph({
              element: chartElement,
              height: 140,
              renderer: 'line',
              interpolation: 'linear',
              min: 0,
              series: scope.series.map(function (s, i) {
                return {name: s.name, color: PALETTE[i % PALETTE.length], data: s.data};
              })
            });
            new Rickshaw.Graph.Axis.Y({element: axisElement, graph: graph, orientation: 'left',
              tickFormat: Rickshaw.Fixtures.Number.formatKMBT, ticks: 4});
            new Rickshaw.Graph.Axis.Time({graph: graph});
            graph.render();
          }

          scope.$watch('version', function () {
            if (!scope.series || scope.series.length === 0) {
              return;
            }
            var now = scope.series.map(function (s) { return s.name; }).join('\u0000');
            if (!graph || now !== names) {
              names = now;
              build();
            } else {
              graph.series.forEach(function (s, i) { s.data = scope.series[i].data; });
              graph.update();
            }
          });
          scope.$on('$destroy', function () { graph = null; });
        }
      };
    })

    .controller('MonitorCtrl', ['$scope', '$rootScope', '$interval', 'nimboApi', 'expvar',
      function ($scope, $rootScope, $interval, nimboApi, expvar) {
        $rootScope.pageTitle = 'Monitor';
        $scope.counters = expvar.indexCounters;
        $scope.palette = PALETTE;
        $scope.charts = {};
        expvar.indexCounters.forEach(function (spec) { $scope.charts[spec.key] = []; });
        $scope.memory = [{name: 'Alloc', data: []}];
        $scope.pauses = [{name: 'PauseTotalNs', data: []}];
        $scope.version = 0;
        $scope.indexNames = [];
        var previous = null;
        var inFlight = false;

        function push(list, point) {
          list.push(point);
          if (list.length > WINDOW) {
            list.shift();
          }
        }

        function seriesFor(chart, name) {
          for (var i = 0; i < chart.length; i++) {
            if (chart[i].name === name) {
              return chart[i];
            }
          }
          var created = {name: name, data: []};
          chart.push(created);
          return created;
        }

        function record(current) {
          var x = Math.round(current.time / 1000);
          $scope.current = current;
          if (previous) {
            var rates = expvar.rates(previous, current);
            $scope.rates = rates;
            var names = Object.keys(rates.indexes).sort();
            expvar.indexCounters.forEach(function (spec) {
              var chart = $scope.charts[spec.key];
              // Indexes that went away leave their chart.
              for (var i = chart.length - 1; i >= 0; i--) {
                if (names.indexOf(chart[i].name) < 0) {
                  chart.splice(i, 1);
                }
              }
              names.forEach(function (name) { seriesFor(chart, name); });
              chart.sort(function (a, b) { return a.name < b.name ? -1 : a.name > b.name ? 1 : 0; });
              names.forEach(function (name) {
                push(seriesFor(chart, name).data, {x: x, y: rates.indexes[name][spec.key]});
              });
              // Every series of a chart needs the same x values.
              var longest = Math.max.apply(null, chart.map(function (s) { return s.data.length; }));
              chart.forEach(function (s) {
                while (s.data.length < longest) {
                  s.data.unshift({x: x - s.data.length, y: 0});
                }
              });
            });
            $scope.indexNames = names;
            push($scope.pauses[0].data, {x: x, y: rates.pauseRate});
          }
          push($scope.memory[0].data, {x: x, y: current.alloc});
          previous = current;
          $scope.version++;
          $scope.samples = ($scope.samples || 0) + 1;
        }

        function poll() {
          if (inFlight) {
            return;
          }
          inFlight = true;
          nimboApi.vars().then(function (vars) {
            $scope.error = null;
            record(expvar.reading(vars, Date.now()));
          }, function (error) {
            $scope.error = error;
          }).finally(function () { inFlight = false; });
        }

        poll();
        var timer = $interval(poll, 1000);
        $scope.$on('$destroy', function () { $interval.cancel(timer); });
      }]);
})();
