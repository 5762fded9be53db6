// Small directives shared by the pages: loading and error states, focus,
// keyboard submit for text areas, and choosing or dropping a file.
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
    })
    // A file chosen in a file input runs the expression with it as `file`
    // (ng-model does not bind file inputs).
    .directive('nimboFileChange', ['$parse', function ($parse) {
      return {
        restrict: 'A',
        link: function (scope, element, attrs) {
          var handler = $parse(attrs.nimboFileChange);
          element.on('change', function () {
            var file = element[0].files[0];
            scope.$apply(function () { handler(scope, {file: file}); });
          });
        }
      };
    }])
    // A file dropped on the element runs the expression with it as `file`;
    // the element has the class nimbo-drop-over while a file is over it.
    .directive('nimboFileDrop', ['$parse', function ($parse) {
      return {
        restrict: 'A',
        link: function (scope, element, attrs) {
          var handler = $parse(attrs.nimboFileDrop);
          element.on('dragover', function (event) {
            event.preventDefault();
            element.addClass('nimbo-drop-over');
          });
          element.on('dragleave', function () { element.removeClass('nimbo-drop-over'); });
          element.on('drop', function (event) {
            event.preventDefault();
            element.removeClass('nimbo-drop-over');
            var transfer = event.dataTransfer || (event.originalEvent && event.originalEvent.dataTransfer);
            var file = transfer && transfer.files[0];
            if (file) scope.$apply(function () { handler(scope, {file: file}); });
          });
        }
      };
    }]);
})();
