// The index pages: the list of indexes, creating one with the mapping editor,
// and one index with its tabs.
(function () {
  'use strict';

  var TABS = [
    {id: 'summary', title: 'Summary'},
    {id: 'mapping', title: 'Mapping'},
    {id: 'indexDoc', title: 'Index a document'},
    {id: 'deleteDoc', title: 'Delete a document'},
    {id: 'import', title: 'Import'},
    {id: 'query', title: 'Query'}
  ];

  angular.module('nimbo')
    .filter('uriComponent', function () { return encodeURIComponent; })
    .factory('confirmDialog', ['$uibModal', function ($uibModal) {
      // Resolves when the person confirms; the texts are shown as text.
      return function (title, message, action) {
        return $uibModal.open({
          template:
            '<div class="modal-header"><h4 class="modal-title">{{title}}</h4></div>' +
            '<div class="modal-body"><p class="nimbo-confirm-message">{{message}}</p></div>' +
            '<div class="modal-footer">' +
            '<button type="button" class="btn btn-default" ng-click="$dismiss()">Cancel</button>' +
            '<button type="button" class="btn btn-danger nimbo-confirm" ng-click="$close()" nimbo-autofocus>{{action}}</button>' +
            '</div>',
          controller: ['$scope', function ($scope) {
            $scope.title = title;
            $scope.message = message;
            $scope.action = action;
          }]
        }).result;
      };
    }])

    .controller('IndexListCtrl', ['$scope', '$rootScope', 'nimboApi', 'confirmDialog',
      function ($scope, $rootScope, nimboApi, confirmDialog) {
        $rootScope.pageTitle = 'Indexes';

        $scope.load = function () {
          $scope.loading = true;
          $scope.error = null;
          nimboApi.listIndexes().then(function (names) {
            $scope.indexes = names.slice().sort().map(function (name) { return {name: name}; });
            $scope.indexes.forEach(function (entry) {
              nimboApi.count(entry.name).then(
                function (count) { entry.count = count; },
                function (error) { entry.countError = error; });
            });
          }, function (error) {
            $scope.error = error;
          }).finally(function () { $scope.loading = false; });
        };

        $scope.deleteIndex = function (entry) {
          confirmDialog('Delete index', 'Delete the index "' + entry.name + '" and all its documents? This cannot be undone.',
            'Delete index').then(function () {
            entry.deleting = true;
            return nimboApi.deleteIndex(entry.name).then(function () {
              $scope.indexes.splice($scope.indexes.indexOf(entry), 1);
            }, function (error) {
              entry.deleting = false;
              $scope.error = error;
            });
          }, angular.noop);
        };

        $scope.load();
      }])

    .controller('IndexNewCtrl', ['$scope', '$rootScope', '$location', 'nimboApi', 'nimboMappingApi', 'newIndexMapping',
      function ($scope, $rootScope, $location, nimboApi, nimboMappingApi, newIndexMapping) {
        $rootScope.pageTitle = 'New index';
        $scope.form = {name: ''};
        $scope.mapping = newIndexMapping();

        $scope.create = function () {
          var name = $scope.form.name.trim();
          if (!name) {
            $scope.error = 'Give the index a name.';
            return;
          }
          $scope.creating = true;
          $scope.error = null;
          var mapping = angular.copy($scope.mapping);
          nimboMappingApi.validate(mapping).then(function () {
            return nimboApi.createIndex(name, mapping);
          }).then(function () {
            $location.path('/indexes/' + encodeURIComponent(name));
          }, function (error) {
            $scope.error = error;
          }).finally(function () { $scope.creating = false; });
        };
      }])

    .controller('IndexCtrl', ['$scope', '$rootScope', '$routeParams', '$location', 'nimboApi', 'confirmDialog',
      function ($scope, $rootScope, $routeParams, $location, nimboApi, confirmDialog) {
        var name = $routeParams.indexName;
        var tab = $routeParams.tabName || 'summary';
        if (!TABS.some(function (t) { return t.id === tab; })) {
          $location.path('/indexes/' + encodeURIComponent(name)).search({}).replace();
          return;
        }
        $rootScope.pageTitle = name;
        $scope.indexName = name;
        $scope.indexPath = '/indexes/' + encodeURIComponent(name);
        $scope.tabs = TABS;
        $scope.tab = tab;
        $scope.tabTemplate = '/static/partials/index/tab-' + tab + '.html';

        $scope.loading = true;
        nimboApi.getIndex(name).then(function (data) {
          $scope.index = data;
        }, function (error) {
          $scope.loadError = error;
        }).finally(function () { $scope.loading = false; });

        $scope.deleteIndex = function () {
          confirmDialog('Delete index', 'Delete the index "' + name + '" and all its documents? This cannot be undone.',
            'Delete index').then(function () {
            $scope.deleting = true;
            nimboApi.deleteIndex(name).then(function () {
              $location.path('/indexes/').search({});
            }, function (error) {
              $scope.actionError = error;
            }).finally(function () { $scope.deleting = false; });
          }, angular.noop);
        };
      }])

    .controller('SummaryCtrl', ['$scope', 'nimboApi', function ($scope, nimboApi) {
      $scope.loadSummary = function () {
        $scope.summaryError = null;
        $scope.count = undefined;
        $scope.fields = undefined;
        nimboApi.count($scope.indexName).then(function (count) { $scope.count = count; },
          function (error) { $scope.summaryError = error; });
        nimboApi.fields($scope.indexName).then(function (fields) { $scope.fields = fields.slice().sort(); },
          function (error) { $scope.summaryError = error; });
      };
      $scope.loadSummary();
    }])

    .controller('IndexDocCtrl', ['$scope', 'nimboApi', function ($scope, nimboApi) {
      $scope.doc = {id: '', body: '{\n  \n}'};
      $scope.submit = function () {
        $scope.error = null;
        $scope.indexed = null;
        var id = $scope.doc.id;
        if (!id) {
          $scope.error = 'Give the document an ID.';
          return;
        }
        try {
          JSON.parse($scope.doc.body);
        } catch (e) {
          $scope.error = 'The document is not valid JSON: ' + e.message;
          return;
        }
        $scope.saving = true;
        nimboApi.indexDocument($scope.indexName, id, $scope.doc.body).then(function () {
          $scope.indexed = id;
          $scope.doc = {id: '', body: '{\n  \n}'};
        }, function (error) {
          $scope.error = error;
        }).finally(function () { $scope.saving = false; });
      };
    }])

    .controller('DeleteDocCtrl', ['$scope', 'nimboApi', function ($scope, nimboApi) {
      $scope.doc = {id: ''};
      $scope.submit = function () {
        $scope.error = null;
        $scope.deleted = null;
        var id = $scope.doc.id;
        if (!id) {
          $scope.error = 'Give the ID of the document to delete.';
          return;
        }
        $scope.saving = true;
        nimboApi.deleteDocument($scope.indexName, id).then(function () {
          $scope.deleted = id;
          $scope.doc.id = '';
        }, function (error) {
          $scope.error = error;
        }).finally(function () { $scope.saving = false; });
      };
    }]);
})();
