// The dialog that defines a custom token filter. Types with a form of their
// own have a partial named after them; the others edit their configuration
// as JSON.
(function () {
  'use strict';

  var OWN_FORMS = ['dict_compound', 'edge_ngram', 'elision', 'keyword_marker', 'length', 'ngram',
    'normalize_unicode', 'shingle', 'stop_tokens', 'truncate_token'];

  // Word-list keys are left out: the picker then offers a choice instead of
  // an empty name.
  var DEFAULTS = {
    dict_compound: {min_word_size: 5, min_subword_size: 2, max_subword_size: 15, only_longest_match: false},
    edge_ngram: {min: 1, max: 3, back: false},
    length: {min: 0, max: 0},
    ngram: {min: 1, max: 3},
    normalize_unicode: {form: 'nfc'},
    shingle: {min: 2, max: 2, output_original: false, separator: ' ', filler: '_'},
    truncate_token: {length: 10}
  };

  angular.module('nimboMapping')
    .controller('TokenFilterDialogCtrl', ['$scope', 'mapping', 'kind', 'original', 'nimboMappingApi',
      'componentForm', 'mappingPartials',
      function ($scope, mapping, kind, original, nimboMappingApi, componentForm, mappingPartials) {
        componentForm($scope, mapping, kind, original, {
          types: nimboMappingApi.tokenFilterTypes(),
          partial: function (type) {
            return mappingPartials + 'analysis/tokenfilters/' + (OWN_FORMS.indexOf(type) >= 0 ? type : 'generic') + '.html';
          },
          defaults: DEFAULTS
        });

        // Word lists the filters that take one can name.
        nimboMappingApi.tokenMapNames(mapping).then(function (names) { $scope.tokenMapNames = names; });
        $scope.normalForms = ['nfc', 'nfd', 'nfkc', 'nfkd'];
      }]);
})();
