// The dialog that defines a custom tokenizer.
(function () {
  'use strict';

  var OWN_FORMS = ['regexp', 'exception'];

  angular.module('nimboMapping')
    .controller('TokenizerDialogCtrl', ['$scope', 'mapping', 'kind', 'original', 'nimboMappingApi',
      'componentForm', 'mappingPartials',
      function ($scope, mapping, kind, original, nimboMappingApi, componentForm, mappingPartials) {
        componentForm($scope, mapping, kind, original, {
          types: nimboMappingApi.tokenizerTypes(),
          partial: function (type) {
            return mappingPartials + 'analysis/tokenizers/' + (OWN_FORMS.indexOf(type) >= 0 ? type : 'generic') + '.html';
          },
          defaults: {regexp: {regexp: ''}, exception: {exceptions: [], tokenizer: 'unicode'}}
        });

        nimboMappingApi.tokenizerNames(mapping).then(function (names) {
          // A tokenizer cannot wrap itself.
          $scope.innerTokenizers = names.filter(function (n) { return !original || n !== original.name; });
        });
        $scope.exception = {pattern: ''};
        $scope.addException = function () {
          if ($scope.exception.pattern) {
            $scope.config.exceptions = $scope.config.exceptions || [];
            $scope.config.exceptions.push($scope.exception.pattern);
            $scope.exception.pattern = '';
          }
        };
        $scope.removeException = function (index) { $scope.config.exceptions.splice(index, 1); };
      }]);
})();
