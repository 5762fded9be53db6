// The query tab: a query string, the page of hits with scores, stored fields,
// highlighted fragments and explanations. The query and the page live in the
// address (?q=…&p=…), so a result page can be bookmarked and shared.
(function () {
  'use strict';

  var PAGE_SIZE = 10;

  angular.module('nimbo')
    // Highlighted fragments are the one piece of server output inserted as
    // HTML: the highlighter escapes the stored text and adds only its marks.
    // No other value may pass through this filter.
    .filter('fragmentHtml', ['$sce', function ($sce) {
      return function (fragment) { return $sce.trustAsHtml(fragment); };
    }])

    .factory('searchRequest', function () {
      return function (query, page, highlight) {
        var request = {
          size: PAGE_SIZE,
          from: (page - 1) * PAGE_SIZE,
          explain: true,
          fields: ['*'],
          query: {query: query, boost: 1.0}
        };
        if (highlight) {
          request.highlight = {};
        }
        return request;
      };
    })

    .controller('QueryCtrl', ['$scope', '$location', '$q', 'nimboApi', 'searchRequest',
      function ($scope, $location, $q, nimboApi, searchRequest) {
        $scope.pageSize = PAGE_SIZE;
        $scope.form = {q: ''};
        var generation = 0;

        function fromAddress() {
          var params = $location.search();
          $scope.form.q = params.q || '';
          var page = parseInt(params.p, 10);
          $scope.page = page > 0 ? page : 1;
        }

        // A server that cannot highlight refuses the whole request; the hits
        // are still worth showing, so ask once more without fragments.
        function searchWithFallback(query, page) {
          return nimboApi.search($scope.indexName, searchRequest(query, page, true)).then(function (result) {
            return {result: result, highlighted: true};
          }, function (error) {
            if (String(error).toLowerCase().indexOf('highlight') < 0) {
              return $q.reject(error);
            }
            return nimboApi.search($scope.indexName, searchRequest(query, page, false)).then(function (result) {
              return {result: result, highlighted: false};
            });
          });
        }

        function run() {
          fromAddress();
          var query = $scope.form.q;
          var mine = ++generation;
          $scope.error = null;
          if (!query) {
            $scope.results = null;
            $scope.searched = null;
            return;
          }
          $scope.searching = true;
          searchWithFallback(query, $scope.page).then(function (answer) {
            if (mine !== generation) {
              return;
            }
            $scope.results = answer.result;
            $scope.highlighted = answer.highlighted;
            $scope.searched = {q: query, page: $scope.page};
            $scope.pageCount = Math.max(1, Math.ceil(answer.result.total_hits / PAGE_SIZE));
          }, function (error) {
            if (mine === generation) {
              $scope.error = error;
              $scope.results = null;
            }
          }).finally(function () {
            if (mine === generation) {
              $scope.searching = false;
            }
          });
        }

        $scope.submit = function () {
          var params = $location.search();
          if ((params.q || '') === $scope.form.q && !params.p) {
            run();
          } else {
            $location.search({q: $scope.form.q || null, p: null});
          }
        };

        $scope.goToPage = function (page) {
          $location.search({q: $scope.searched.q, p: page > 1 ? page : null});
        };

        $scope.hasFragments = function (hit) {
          return hit.fragments && Object.keys(hit.fragments).length > 0;
        };

        $scope.$on('$routeUpdate', run);
        run();
      }]);
})();
