// The dialog that defines a custom analyzer: character filters, a tokenizer
// and token filters in order, with the text analysed live as it changes.
(function () {
  'use strict';

  angular.module('nimboMapping')
    .controller('AnalyzerDialogCtrl', ['$scope', '$timeout', 'mapping', 'kind', 'original',
      'nimboMappingApi', 'componentValidator',
      function ($scope, $timeout, mapping, kind, original, nimboMappingApi, componentValidator) {
        var config = original ? original.config : {};
        $scope.isNew = !original;
        $scope.form = {
          name: original ? original.name : '',
          charFilters: (config.char_filters || []).slice(),
          tokenizer: config.tokenizer || 'unicode',
          tokenFilters: (config.token_filters || []).slice(),
          addCharFilter: null,
          addTokenFilter: null,
          sample: 'The Quick Brown Fox jumped over the lazy dogs.'
        };

        nimboMappingApi.charFilterNames(mapping).then(function (names) { $scope.charFilterNames = names; }, showError);
        nimboMappingApi.tokenizerNames(mapping).then(function (names) { $scope.tokenizerNames = names; }, showError);
        nimboMappingApi.tokenFilterNames(mapping).then(function (names) { $scope.tokenFilterNames = names; }, showError);

        function showError(error) { $scope.errorMessage = error; }

        function built() {
          var result = {type: 'custom', tokenizer: $scope.form.tokenizer};
          if ($scope.form.charFilters.length) {
            result.char_filters = $scope.form.charFilters.slice();
          }
          if ($scope.form.tokenFilters.length) {
            result.token_filters = $scope.form.tokenFilters.slice();
          }
          return result;
        }

        $scope.add = function (list, field) {
          if ($scope.form[field]) {
            $scope.form[list].push($scope.form[field]);
            $scope.form[field] = null;
          }
        };
        $scope.removeAt = function (list, index) { $scope.form[list].splice(index, 1); };
        $scope.move = function (list, index, step) {
          var items = $scope.form[list];
          var to = index + step;
          if (to >= 0 && to < items.length) {
            items.splice(to, 0, items.splice(index, 1)[0]);
          }
        };

        // Live analysis: the sample text through this analyzer as it stands,
        // under a temporary name inside a copy of the mapping.
        var pending = null;
        var generation = 0;
        function analyze() {
          var mine = ++generation;
          var probe = angular.copy(mapping);
          var name = '__nimbo_editor_preview__';
          probe.analysis.analyzers = probe.analysis.analyzers || {};
          probe.analysis.analyzers[name] = built();
          $scope.analyzing = true;
          nimboMappingApi.analyze(name, $scope.form.sample || '', probe).then(function (answer) {
            if (mine === generation) {
              $scope.tokens = answer.token_stream || [];
              $scope.analysisError = null;
            }
          }, function (error) {
            if (mine === generation) {
              $scope.tokens = null;
              $scope.analysisError = error;
            }
          }).finally(function () {
            if (mine === generation) {
              $scope.analyzing = false;
            }
          });
        }
        $scope.$watch(function () {
          return angular.toJson([$scope.form.sample, $scope.form.charFilters, $scope.form.tokenizer, $scope.form.tokenFilters]);
        }, function () {
          if (pending) {
            $timeout.cancel(pending);
          }
          pending = $timeout(analyze, 250);
        });

        $scope.cancel = function () { $scope.$dismiss(); };
        $scope.build = function () {
          $scope.errorMessage = null;
          $scope.saving = true;
          componentValidator(mapping, kind, original, $scope.form.name, built()).then(function (saved) {
            $scope.$close(saved);
          }, showError).finally(function () { $scope.saving = false; });
        };
      }]);
})();
