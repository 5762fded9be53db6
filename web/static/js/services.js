// Server calls of the interface. Every call resolves to the response's data
// or rejects with the text to show (failureText, shared with the mapping
// editor).
(function () {
  'use strict';

  angular.module('nimbo')
    .factory('nimboApi', ['$http', '$q', 'failureText', function ($http, $q, failureText) {
      function send(config) {
        // Error bodies are plain text; never let a body that merely looks
        // like JSON be parsed when the server did not say it is JSON.
        config.transformResponse = function (data, headers) {
          var type = headers('Content-Type') || '';
          if (typeof data === 'string' && type.indexOf('application/json') === 0) {
            return JSON.parse(data);
          }
          return data;
        };
        return $http(config);
      }

      function call(config) {
        return send(config).then(
          function (response) { return response.data; },
          function (response) { return $q.reject(failureText(response)); });
      }

      function path(indexName, docID) {
        var url = '/api/' + encodeURIComponent(indexName);
        if (docID !== undefined) {
          url += '/' + encodeURIComponent(docID);
        }
        return url;
      }

      return {
        listIndexes: function () {
          return call({method: 'GET', url: '/api'}).then(function (data) { return data.indexes || []; });
        },
        getIndex: function (name) { return call({method: 'GET', url: path(name)}); },
        createIndex: function (name, mapping) { return call({method: 'PUT', url: path(name), data: mapping}); },
        deleteIndex: function (name) { return call({method: 'DELETE', url: path(name)}); },
        count: function (name) {
          return call({method: 'GET', url: path(name) + '/_count'}).then(function (data) { return data.count; });
        },
        fields: function (name) {
          return call({method: 'GET', url: path(name) + '/_fields'}).then(function (data) { return data.fields || []; });
        },
        indexDocument: function (name, id, documentText) {
          return call({method: 'PUT', url: path(name, id), data: documentText,
            headers: {'Content-Type': 'application/json'},
            transformRequest: angular.identity});
        },
        deleteDocument: function (name, id) { return call({method: 'DELETE', url: path(name, id)}); },
        // Sends JSON lines (bytes) to the bulk route. Resolves to the counts;
        // rejects with {status, message, data}, since the importer tells a
        // refused size and an unreachable server apart from other failures
        // and a body cut short still carries counts.
        bulk: function (name, idField, bytes) {
          return send({method: 'POST', url: path(name) + '/_bulk', data: bytes,
            params: idField ? {id: idField} : undefined,
            headers: {'Content-Type': 'application/x-ndjson'},
            transformRequest: angular.identity}).then(
            function (response) { return response.data; },
            function (response) {
              return $q.reject({status: response.status, message: failureText(response), data: response.data});
            });
        },
        search: function (name, request) { return call({method: 'POST', url: path(name) + '/_search', data: request}); },
        vars: function () { return call({method: 'GET', url: '/debug/vars'}); }
      };
    }]);
})();
