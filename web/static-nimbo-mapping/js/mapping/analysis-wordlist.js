// The dialog that defines a word list (a token map with its words inline).
(function () {
  'use strict';

  angular.module('nimboMapping')
    .controller('WordListDialogCtrl', ['$scope', 'mapping', 'kind', 'original', 'componentValidator',
      function ($scope, mapping, kind, original, componentValidator) {
        $scope.name = original ? original.name : '';
        $scope.words = original && angular.isArray(original.config.tokens) ? original.config.tokens.slice() : [];
        $scope.newWord = '';

        $scope.addWord = function () {
          // Several words can be pasted at once, separated by white space.
          var words = ($scope.newWord || '').split(/\s+/).filter(Boolean);
          words.forEach(function (word) {
            if ($scope.words.indexOf(word) < 0) {
              $scope.words.push(word);
            }
          });
          $scope.newWord = '';
        };
        $scope.removeWord = function (index) { $scope.words.splice(index, 1); };
        $scope.cancel = function () { $scope.$dismiss(); };
        $scope.build = function () {
          $scope.errorMessage = null;
          componentValidator(mapping, kind, original, $scope.name, {type: 'custom', tokens: $scope.words.slice()})
            .then(function (saved) { $scope.$close(saved); }, function (error) { $scope.errorMessage = error; });
        };
      }]);
})();
