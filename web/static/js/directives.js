// Small directives shared by the pages: loading and error states, focus, and
// keyboard submit for text areas.
(function () {
  'use strict';

  angular.module('nimbo')
    .directive('nimboLoading', function () {
      return {
        restrict: 'E',
        scope: {text: '@'},
        template: '<div class="nimbo-loading text-muted" role="status">' +
          '<span class="nimbo-spinner" aria-hidden="true"></span> {{text || "Loading"}}…</div>'
      };
    })
    // Shows a failure message as text (messages may quote user input).
    .directive('nimboError', function () {
      return {
        restrict: 'E',
        scope: {message: '=', title: '@'},
        template: '<div class="alert alert-danger nimbo-error" role="alert" ng-if="message">' +
          '<strong ng-if="title">{{title}}</strong>' +
          '<pre class="nimbo-error-text">{{message}}</pre></div>'
      };
    })
    .directive('nimboAutofocus', ['$timeout', function ($timeout) {
      return {
        restrict: 'A',
        link: function (scope, element) {
          $timeout(function () { element[0].focus(); });
        }
      };
    }])
    // Ctrl+Enter (or Cmd+Enter) in a text area runs the given expression, as
    // Enter does in a one-line form.
    .directive('nimboCtrlEnter', function () {
      return {
        restrict: 'A',
        link: function (scope, element, attrs) {
          element.on('keydown', function (event) {
            if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
              event.preventDefault();
              scope.$apply(attrs.nimboCtrlEnter);
            }
          });
        }
      };
    });
})();
