// The API key of a server that asks for one. The key is kept for this
// browser session only (sessionStorage: it goes when the tab closes), sent as
// a bearer credential with every call to /api and /debug/vars, and never put
// in an address or written to the console. A call refused for want of a key
// asks for one and is sent again with it; a call the key has no right to
// fails with a message saying the key may only search.
(function () {
  'use strict';

  var STORAGE_NAME = 'nimbo.apiKey';

  var MESSAGES = {
    needed: 'This server needs an API key. Enter an admin key, or a search key to search only.',
    refused: 'That key was not accepted. Check it and enter it again.',
    declined: 'This needs an API key: use “Enter key” in the navigation bar.',
    searchOnly: 'This key may only search (read): creating, changing or deleting indexes and documents ' +
      'needs an admin key.'
  };

  function guarded(url) {
    return typeof url === 'string' && (/^\/api(\/|\?|$)/.test(url) || /^\/debug\/vars(\?|$)/.test(url));
  }

  function sentKey(config) {
    var value = (config.headers && config.headers.Authorization) || '';
    return value.indexOf('Bearer ') === 0 ? value.slice('Bearer '.length) : null;
  }

  angular.module('nimbo')
    // Where the key is kept. Storage a browser refuses (privacy modes) keeps
    // no key, so every call asks again rather than keeping it elsewhere.
    .factory('apiKey', ['$window', function ($window) {
      function storage() {
        try {
          return $window.sessionStorage;
        } catch (e) {
          return null;
        }
      }
      var state = {demanded: false};
      return {
        state: state,
        get: function () {
          var store = storage();
          try {
            return (store && store.getItem(STORAGE_NAME)) || null;
          } catch (e) {
            return null;
          }
        },
        set: function (key) {
          var store = storage();
          try {
            if (store) store.setItem(STORAGE_NAME, key);
          } catch (e) {
            // A full or refused store keeps nothing: the next call asks again.
          }
        },
        forget: function () {
          var store = storage();
          try {
            if (store) store.removeItem(STORAGE_NAME);
          } catch (e) {
            // Nothing was kept.
          }
        }
      };
    }])

    // Asks for a key. Calls refused while the prompt is open share it, so
    // the person is asked once; resolves to the key, rejects when cancelled.
    .factory('keyPrompt', ['$uibModal', function ($uibModal) {
      var open = null;
      return function (message, refused) {
        if (open) return open;
        open = $uibModal.open({
          templateUrl: '/static/partials/key-prompt.html',
          backdrop: 'static',
          controller: ['$scope', function ($scope) {
            $scope.message = message;
            $scope.refused = !!refused;
            $scope.form = {key: ''};
            $scope.submit = function () {
              var key = $scope.form.key.trim();
              if (key) $scope.$close(key);
            };
          }]
        }).result.finally(function () { open = null; });
        return open;
      };
    }])

    .factory('apiKeyInterceptor', ['$q', '$injector', '$rootScope', 'apiKey',
      function ($q, $injector, $rootScope, apiKey) {
        // After the person cancels the prompt, calls refused for want of a
        // key fail quietly until the next page instead of asking again (the
        // monitor polls every second).
        var declined = false;
        $rootScope.$on('$routeChangeSuccess', function () { declined = false; });

        function refusal(response, message) {
          response.data = message;
          return $q.reject(response);
        }

        function askAndRetry(response, refused) {
          return $injector.get('keyPrompt')(refused ? MESSAGES.refused : MESSAGES.needed, refused).then(function (key) {
            apiKey.set(key);
            // Sent through $http again, so this interceptor adds the key.
            return $injector.get('$http')(response.config);
          }, function () {
            declined = true;
            return refusal(response, MESSAGES.declined);
          });
        }

        return {
          request: function (config) {
            if (!guarded(config.url)) return config;
            var key = apiKey.get();
            config.headers = config.headers || {};
            if (key) {
              config.headers.Authorization = 'Bearer ' + key;
            } else {
              delete config.headers.Authorization;
            }
            return config;
          },
          responseError: function (response) {
            var config = response.config || {};
            if (!guarded(config.url)) return $q.reject(response);
            if (response.status === 403 && sentKey(config)) return refusal(response, MESSAGES.searchOnly);
            if (response.status !== 401) return $q.reject(response);

            apiKey.state.demanded = true;
            var sent = sentKey(config);
            var kept = apiKey.get();
            // Another call got a new key while this one was on its way.
            if (kept && kept !== sent) return $injector.get('$http')(config);
            if (sent) apiKey.forget();
            if (declined) return refusal(response, MESSAGES.declined);
            return askAndRetry(response, !!sent);
          }
        };
      }])

    .config(['$httpProvider', function ($httpProvider) {
      $httpProvider.interceptors.push('apiKeyInterceptor');
    }])

    // The navigation bar's key actions: forget the kept key, or enter one
    // after the prompt was cancelled. Either reloads the page's data.
    .controller('KeyCtrl', ['$scope', '$route', 'apiKey', 'keyPrompt', function ($scope, $route, apiKey, keyPrompt) {
      $scope.kept = function () { return !!apiKey.get(); };
      $scope.demanded = function () { return apiKey.state.demanded; };
      $scope.forget = function () {
        apiKey.forget();
        $route.reload();
      };
      $scope.enter = function () {
        keyPrompt(MESSAGES.needed).then(function (key) {
          apiKey.set(key);
          $route.reload();
        }, angular.noop);
      };
    }]);
})();
