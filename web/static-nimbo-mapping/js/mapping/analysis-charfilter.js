// The dialog that defines a custom character filter.
(function () {
  'use strict';

  angular.module('nimboMapping')
    .controller('CharFilterDialogCtrl', ['$scope', 'mapping', 'kind', 'original', 'nimboMappingApi',
      'componentValidator', 'componentForm', 'mappingPartials',
      function ($scope, mapping, kind, original, nimboMappingApi, componentValidator, componentForm, mappingPartials) {
        componentForm($scope, mapping, kind, original, {
          types: nimboMappingApi.charFilterTypes(),
          partial: function (type) {
            return mappingPartials + 'analysis/charfilters/' + (type === 'regexp' ? 'regexp' : 'generic') + '.html';
          },
          defaults: {regexp: {regexp: '', replace: ''}}
        }, componentValidator);
      }])

    // The part every typed component dialog (character filter, tokenizer,
    // token filter) shares: name, type, the type's own fields and saving.
    // Each type's partial edits $scope.config; the generic partial edits the
    // configuration as JSON text.
    .factory('componentForm', function () {
      return function ($scope, mapping, kind, original, options, componentValidator) {
        var config = original ? angular.copy(original.config) : {};
        $scope.isNew = !original;
        $scope.mapping = mapping;
        $scope.form = {name: original ? original.name : '', type: config.type || ''};
        delete config.type;
        $scope.config = config;
        $scope.generic = {text: angular.toJson(config, 2)};

        options.types.then(function (types) {
          $scope.types = types;
          if (!$scope.form.type && types.length) {
            $scope.form.type = types[0];
            $scope.typeChanged();
          }
        }, function (error) { $scope.errorMessage = error; });

        $scope.partial = function () { return $scope.form.type ? options.partial($scope.form.type) : null; };

        $scope.typeChanged = function () {
          $scope.config = angular.copy((options.defaults || {})[$scope.form.type] || {});
          $scope.generic.text = angular.toJson($scope.config, 2);
        };

        function built() {
          var result;
          if (options.partial($scope.form.type).indexOf('/generic.html') >= 0) {
            result = JSON.parse($scope.generic.text || '{}');
            if (!angular.isObject(result) || angular.isArray(result)) {
              throw new Error('The configuration must be a JSON object.');
            }
          } else {
            result = angular.copy($scope.config);
          }
          result.type = $scope.form.type;
          return result;
        }

        $scope.cancel = function () { $scope.$dismiss(); };
        $scope.build = function () {
          $scope.errorMessage = null;
          var component;
          try {
            component = built();
          } catch (e) {
            $scope.errorMessage = e.message;
            return;
          }
          $scope.saving = true;
          componentValidator(mapping, kind, original, $scope.form.name, component).then(function (saved) {
            $scope.$close(saved);
          }, function (error) {
            $scope.errorMessage = error;
          }).finally(function () { $scope.saving = false; });
        };
      };
    });
})();
