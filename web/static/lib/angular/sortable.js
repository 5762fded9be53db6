// Reordering a list by drag and drop (module nimboSortable).
//
//   <ul nimbo-sortable="items">
//     <li ng-repeat="item in items" nimbo-sortable-item>…</li>
//   </ul>
//
// Dropping an item on another moves it to that item's place in the array the
// container names; ng-repeat then redraws the list.
(function () {
  'use strict';

  angular.module('nimboSortable', [])
    .directive('nimboSortable', ['$parse', function ($parse) {
      return {
        restrict: 'A',
        controller: ['$scope', '$attrs', function ($scope, $attrs) {
          var getter = $parse($attrs.nimboSortable);
          this.dragged = null;
          this.move = function (from, to) {
            var list = getter($scope);
            if (!list || from === to || from < 0 || to < 0 || from >= list.length || to >= list.length) {
              return;
            }
            $scope.$apply(function () {
              list.splice(to, 0, list.splice(from, 1)[0]);
            });
          };
        }]
      };
    }])
    .directive('nimboSortableItem', function () {
      return {
        restrict: 'A',
        require: '^nimboSortable',
        link: function (scope, element, attrs, sortable) {
          element.attr('draggable', 'true');
          element.on('dragstart', function (event) {
            sortable.dragged = scope.$index;
            (event.dataTransfer || event.originalEvent.dataTransfer).effectAllowed = 'move';
            (event.dataTransfer || event.originalEvent.dataTransfer).setData('text/plain', String(scope.$index));
            element.addClass('nimbo-dragging');
          });
          element.on('dragend', function () {
            element.removeClass('nimbo-dragging');
            sortable.dragged = null;
          });
          element.on('dragover', function (event) {
            if (sortable.dragged !== null) {
              event.preventDefault();
            }
          });
          element.on('drop', function (event) {
            event.preventDefault();
            if (sortable.dragged !== null) {
              sortable.move(sortable.dragged, scope.$index);
            }
          });
        }
      };
    });
})();
