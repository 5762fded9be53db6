// Editing one document mapping: whether it is enabled and dynamic, its
// default analyzer, the field mappings of its own value and, recursively, the
// mappings of its properties.
(function () {
  'use strict';

  var FIELD_TYPES = ['text', 'number', 'datetime', 'boolean', 'geopoint'];

  angular.module('nimboMapping')
    .constant('fieldTypes', FIELD_TYPES)
    .factory('newFieldMapping', function () {
      return function (type) {
        var field = {type: type || 'text', store: true, index: true, include_in_all: true, docvalues: true};
        if (field.type === 'text') {
          field.include_term_vectors = true;
        }
        return field;
      };
    })

    // <nimbo-type-mapping document="mapping.default_mapping" names="names">
    // `names` holds the analyzer and date-time parser names to offer.
    .directive('nimboTypeMapping', ['mappingPartials', function (mappingPartials) {
      return {
        restrict: 'E',
        scope: {document: '=', names: '=', label: '@'},
        templateUrl: mappingPartials + 'mapping/type-mapping.html',
        controller: 'TypeMappingCtrl'
      };
    }])

    // Methods for the tree; each level of the tree calls them with its own
    // document mapping, so one controller serves every depth.
    .controller('TypeMappingCtrl', ['$scope', 'fieldTypes', 'newFieldMapping', function ($scope, fieldTypes, newFieldMapping) {
      $scope.fieldTypes = fieldTypes;
      $scope.adding = {};

      $scope.propertyNames = function (doc) {
        return doc && doc.properties ? Object.keys(doc.properties).sort() : [];
      };

      $scope.addProperty = function (doc, form) {
        var name = (form.property || '').trim();
        form.error = null;
        if (!name) {
          return;
        }
        if (name.indexOf('.') >= 0) {
          form.error = 'A property name cannot contain ".": add nested properties one level at a time.';
          return;
        }
        doc.properties = doc.properties || {};
        if (doc.properties[name]) {
          form.error = 'This level already has a property "' + name + '".';
          return;
        }
        doc.properties[name] = {enabled: true, dynamic: true};
        form.property = '';
      };

      $scope.removeProperty = function (doc, name) {
        delete doc.properties[name];
        if (Object.keys(doc.properties).length === 0) {
          delete doc.properties;
        }
      };

      $scope.addField = function (doc, type) {
        doc.fields = doc.fields || [];
        doc.fields.push(newFieldMapping(type));
      };

      $scope.removeField = function (doc, index) {
        doc.fields.splice(index, 1);
        if (doc.fields.length === 0) {
          delete doc.fields;
        }
      };

      // Keys that do not apply to the chosen type are dropped, so the mapping
      // says only what takes effect.
      $scope.fieldTypeChanged = function (field) {
        if (field.type !== 'text') {
          delete field.analyzer;
          delete field.include_term_vectors;
        }
        if (field.type !== 'datetime') {
          delete field.date_format;
        }
      };

      $scope.clearEmpty = function (object, key) {
        if (!object[key]) {
          delete object[key];
        }
      };
    }]);
})();
