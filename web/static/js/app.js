// The interface's module and its client-side routes. Page addresses are real
// paths (the server answers them with this page), so links can be bookmarked.
(function () {
  'use strict';

  angular.module('nimbo', ['ngRoute', 'ui.bootstrap', 'angularTreeview', 'nimboSortable', 'nimboMapping'])
    .config(['$routeProvider', '$locationProvider', '$uibModalProvider',
      function ($routeProvider, $locationProvider, $uibModalProvider) {
        $locationProvider.html5Mode(true);
        $uibModalProvider.options.windowTemplateUrl = '/static/modal/window.html';

        var indexPage = {
          templateUrl: '/static/partials/index/index.html',
          controller: 'IndexCtrl',
          // The query tab keeps its query and page in the address; changing
          // them reruns the search without rebuilding the page.
          reloadOnSearch: false
        };
        $routeProvider
          .when('/indexes/', {templateUrl: '/static/partials/index/list.html', controller: 'IndexListCtrl'})
          .when('/indexes/_new', {templateUrl: '/static/partials/index/new.html', controller: 'IndexNewCtrl'})
          .when('/indexes/:indexName', indexPage)
          .when('/indexes/:indexName/:tabName', indexPage)
          .when('/monitor/', {templateUrl: '/static/partials/monitor.html', controller: 'MonitorCtrl'})
          .otherwise({redirectTo: '/indexes/'});
      }]);
})();
