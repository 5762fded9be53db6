// The dialog that defines a custom character filter.
(function () {
  'use strict';

  angular.module('nimboMapping')
    .controller('CharFilterDialogCtrl', ['$scope', 'mapping', 'kind', 'original', 'nimboMappingApi',
      'componentForm', 'mappingPartials',
      function ($scope, mapping, kind, original, nimboMappingApi, componentForm, mappingPartials) {
        componentForm($scope, mapping, kind, original, {
          types: nimboMappingApi.charFilterTypes(),
          partial: function (type) {
            return mappingPartials + 'analysis/charfilters/' + (type === 'regexp' ? 'regexp' : 'generic') + '.html';
          },
          defaults: {regexp: {regexp: '', replace: ''}}
        });
      }]);
})();
