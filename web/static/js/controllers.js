// The page frame: which section the navigation bar marks, and the title.
(function () {
  'use strict';

  angular.module('nimbo')
    .controller('NavCtrl', ['$scope', '$location', function ($scope, $location) {
      $scope.section = function () {
        return $location.path().indexOf('/monitor') === 0 ? 'monitor' : 'indexes';
      };
    }])
    .run(['$rootScope', function ($rootScope) {
      $rootScope.$on('$routeChangeSuccess', function () {
        $rootScope.pageTitle = '';
      });
    }]);
})();
