// The index mapping editor: <nimbo-index-mapping mapping="m"> edits m in
// place. Settings, the default document mapping, per-type mappings and the
// custom analysis components each have their own tab.
(function () {
  'use strict';

  angular.module('nimboMapping')
    .directive('nimboIndexMapping', ['mappingPartials', function (mappingPartials) {
      return {
        restrict: 'E',
        scope: {mapping: '='},
        templateUrl: mappingPartials + 'mapping/index-mapping.html',
        controller: 'IndexMappingCtrl'
      };
    }])

    .controller('IndexMappingCtrl', ['$scope', 'nimboMappingApi', function ($scope, nimboMappingApi) {
      $scope.names = {analyzers: [], datetimeParsers: []};
      $scope.typeForm = {name: ''};

      // The analyzer and parser choices depend on the mapping's own
      // components, so they are asked for again whenever those change.
      function refreshNames() {
        nimboMappingApi.analyzerNames($scope.mapping).then(function (names) {
          $scope.names.analyzers = names;
          $scope.namesError = null;
        }, function (error) { $scope.namesError = error; });
        nimboMappingApi.datetimeParserNames($scope.mapping).then(function (names) {
          $scope.names.datetimeParsers = names;
        }, function (error) { $scope.namesError = error; });
      }
      $scope.$on('nimboMappingChanged', refreshNames);
      refreshNames();

      $scope.typeNames = function () {
        return $scope.mapping.types ? Object.keys($scope.mapping.types).sort() : [];
      };

      $scope.addType = function () {
        var name = ($scope.typeForm.name || '').trim();
        $scope.typeForm.error = null;
        if (!name) {
          return;
        }
        $scope.mapping.types = $scope.mapping.types || {};
        if ($scope.mapping.types[name]) {
          $scope.typeForm.error = 'There is already a mapping for the type "' + name + '".';
          return;
        }
        $scope.mapping.types[name] = {enabled: true, dynamic: true};
        $scope.typeForm.name = '';
      };

      $scope.removeType = function (name) {
        delete $scope.mapping.types[name];
        if (Object.keys($scope.mapping.types).length === 0) {
          delete $scope.mapping.types;
        }
      };

      $scope.view = {json: false};
      $scope.json = function () { return angular.toJson($scope.mapping, 2); };
    }]);
})();
