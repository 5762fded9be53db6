// The mapping editor (module nimboMapping): the server calls it makes, the
// shape of a new index mapping, and the analysis section's list of custom
// components with the dialogs that define them.
//
// The editor edits an index mapping in its JSON form directly, so what the
// page finally sends is exactly what the person sees.
(function () {
  'use strict';

  var PARTIALS = '/static-nimbo-mapping/partials/';

  // The custom component kinds of a mapping's "analysis" section.
  var KINDS = {
    analyzers: {title: 'Analyzer', dialog: 'analysis/analyzer.html', controller: 'AnalyzerDialogCtrl'},
    // These three share one dialog (analysis/component.html); `id` prefixes
    // its elements' IDs.
    char_filters: {title: 'Character filter', id: 'charFilter', dialog: 'analysis/charfilter.html',
      controller: 'CharFilterDialogCtrl'},
    tokenizers: {title: 'Tokenizer', id: 'tokenizer', dialog: 'analysis/tokenizer.html', controller: 'TokenizerDialogCtrl'},
    token_filters: {title: 'Token filter', id: 'tokenFilter', dialog: 'analysis/tokenfilter.html',
      controller: 'TokenFilterDialogCtrl'},
    token_maps: {title: 'Word list', dialog: 'analysis/wordlist.html', controller: 'WordListDialogCtrl'}
  };

  angular.module('nimboMapping', ['ui.bootstrap', 'nimboSortable'])
    .constant('mappingPartials', PARTIALS)

    .factory('newIndexMapping', function () {
      return function () {
        return {
          default_mapping: {enabled: true, dynamic: true},
          type_field: '_type',
          default_type: '_default',
          default_analyzer: 'standard',
          default_datetime_parser: 'dateTimeOptional',
          default_field: '_all',
          store_dynamic: true,
          index_dynamic: true,
          docvalues_dynamic: true,
          analysis: {analyzers: {}, char_filters: {}, tokenizers: {}, token_filters: {}, token_maps: {}, date_time_parsers: {}}
        };
      };
    })

    // The text to show for a failed call: the server's plain-text message,
    // or why there was no answer at all. The interface's own calls use it
    // too.
    .factory('failureText', function () {
      return function (response) {
        if (!response || response.status <= 0) {
          return 'The server could not be reached. Is nimbo-explorer running?';
        }
        var body = response.data;
        if (typeof body === 'string' && body.trim() !== '') {
          return body.trim();
        }
        if (body && typeof body === 'object') {
          return JSON.stringify(body);
        }
        return 'The server answered ' + response.status + (response.statusText ? ' ' + response.statusText : '') + '.';
      };
    })

    // The editor's API. Calls resolve to the answer's list (or object) and
    // reject with the server's plain-text message.
    .factory('nimboMappingApi', ['$http', '$q', 'failureText', function ($http, $q, failureText) {
      function failure(response) {
        return $q.reject(failureText(response));
      }
      function post(path, body, member) {
        return $http.post('/api/' + path, angular.toJson(body), {headers: {'Content-Type': 'application/json'}})
          .then(function (response) { return member ? response.data[member] : response.data; }, failure);
      }
      function get(path, member) {
        return $http.get('/api/' + path).then(function (response) { return response.data[member]; }, failure);
      }
      return {
        analyzerNames: function (mapping) { return post('_analyzerNames', mapping, 'analyzers'); },
        datetimeParserNames: function (mapping) { return post('_datetimeParserNames', mapping, 'datetime_parsers'); },
        charFilterNames: function (mapping) { return post('_charFilterNames', mapping, 'char_filters'); },
        tokenizerNames: function (mapping) { return post('_tokenizerNames', mapping, 'tokenizers'); },
        tokenFilterNames: function (mapping) { return post('_tokenFilterNames', mapping, 'token_filters'); },
        tokenMapNames: function (mapping) { return post('_tokenMapNames', mapping, 'token_maps'); },
        charFilterTypes: function () { return get('_charFilterTypes', 'char_filter_types'); },
        tokenizerTypes: function () { return get('_tokenizerTypes', 'tokenizer_types'); },
        tokenFilterTypes: function () { return get('_tokenFilterTypes', 'token_filter_types'); },
        analyze: function (analyzer, text, mapping) {
          return post('_analyze', {analyzer: analyzer, text: text, mapping: mapping});
        },
        validate: function (mapping) { return post('_validateMapping', mapping); }
      };
    }])

    // Opens a component dialog and, when the dialog is saved, stores the
    // component in the mapping (replacing the one it was opened on).
    .factory('componentDialog', ['$uibModal', function ($uibModal) {
      return function (mapping, kind, name) {
        var spec = KINDS[kind];
        var section = mapping.analysis[kind] = mapping.analysis[kind] || {};
        return $uibModal.open({
          templateUrl: PARTIALS + spec.dialog,
          controller: spec.controller,
          size: kind === 'analyzers' ? 'lg' : undefined,
          backdrop: 'static',
          resolve: {
            mapping: function () { return mapping; },
            kind: function () { return kind; },
            original: function () { return name ? {name: name, config: angular.copy(section[name])} : null; }
          }
        }).result.then(function (saved) {
          if (name && name !== saved.name) {
            delete section[name];
          }
          section[saved.name] = saved.config;
          return saved;
        });
      };
    }])

    // Shared by every component dialog: checks the name and asks the server
    // whether the mapping with this component in it parses, before saving.
    .factory('componentValidator', ['nimboMappingApi', '$q', function (nimboMappingApi, $q) {
      return function (mapping, kind, original, name, config) {
        if (!name) {
          return $q.reject('Give the component a name.');
        }
        var section = mapping.analysis[kind] || {};
        if (section[name] && (!original || original.name !== name)) {
          return $q.reject('This mapping already defines a component named "' + name + '".');
        }
        var candidate = angular.copy(mapping);
        if (original && original.name !== name) {
          delete candidate.analysis[kind][original.name];
        }
        candidate.analysis[kind] = candidate.analysis[kind] || {};
        candidate.analysis[kind][name] = config;
        return nimboMappingApi.validate(candidate).then(function () { return {name: name, config: config}; });
      };
    }])

    // The part every typed component dialog (character filter, tokenizer,
    // token filter) shares: name, type, the type's own fields and saving.
    // Each type's partial edits $scope.config; the generic partial edits the
    // configuration as JSON text.
    .factory('componentForm', ['componentValidator', function (componentValidator) {
      return function ($scope, mapping, kind, original, options) {
        var config = original ? angular.copy(original.config) : {};
        $scope.isNew = !original;
        $scope.component = KINDS[kind];
        $scope.mapping = mapping;
        $scope.form = {name: original ? original.name : '', type: config.type || ''};
        delete config.type;
        $scope.config = config;
        $scope.generic = {text: angular.toJson(config, 2)};

        options.types.then(function (types) {
          $scope.types = types;
          if (!$scope.form.type && types.length) {
            $scope.form.type = types[0];
            $scope.typeChanged();
          }
        }, function (error) { $scope.errorMessage = error; });

        $scope.partial = function () { return $scope.form.type ? options.partial($scope.form.type) : null; };

        $scope.typeChanged = function () {
          $scope.config = angular.copy((options.defaults || {})[$scope.form.type] || {});
          $scope.generic.text = angular.toJson($scope.config, 2);
        };

        function built() {
          var result;
          if (options.partial($scope.form.type).indexOf('/generic.html') >= 0) {
            result = JSON.parse($scope.generic.text || '{}');
            if (!angular.isObject(result) || angular.isArray(result)) {
              throw new Error('The configuration must be a JSON object.');
            }
          } else {
            result = angular.copy($scope.config);
          }
          result.type = $scope.form.type;
          return result;
        }

        $scope.cancel = function () { $scope.$dismiss(); };
        $scope.build = function () {
          $scope.errorMessage = null;
          var component;
          try {
            component = built();
          } catch (e) {
            $scope.errorMessage = e.message;
            return;
          }
          $scope.saving = true;
          componentValidator(mapping, kind, original, $scope.form.name, component).then(function (saved) {
            $scope.$close(saved);
          }, function (error) {
            $scope.errorMessage = error;
          }).finally(function () { $scope.saving = false; });
        };
      };
    }])

    // Turns a token's Base64 term into text; terms that are not UTF-8 show
    // their bytes in hex.
    .filter('termText', function () {
      return function (base64) {
        if (typeof base64 !== 'string') {
          return '';
        }
        var binary = atob(base64);
        var bytes = new Uint8Array(binary.length);
        for (var i = 0; i < binary.length; i++) {
          bytes[i] = binary.charCodeAt(i);
        }
        try {
          return new TextDecoder('utf-8', {fatal: true}).decode(bytes);
        } catch (e) {
          return Array.prototype.map.call(bytes, function (b) { return ('0' + b.toString(16)).slice(-2); }).join(' ');
        }
      };
    })

    .controller('AnalysisCtrl', ['$scope', 'componentDialog', function ($scope, componentDialog) {
      $scope.kinds = KINDS;

      $scope.names = function (kind) {
        var section = $scope.mapping.analysis[kind];
        return section ? Object.keys(section).sort() : [];
      };

      $scope.edit = function (kind, name) {
        componentDialog($scope.mapping, kind, name).then(function () {
          $scope.$emit('nimboMappingChanged');
        }, angular.noop);
      };

      $scope.remove = function (kind, name) {
        delete $scope.mapping.analysis[kind][name];
        $scope.$emit('nimboMappingChanged');
      };

      $scope.summary = function (kind, config) {
        if (!config) {
          return '';
        }
        if (kind === 'analyzers') {
          return [].concat(config.char_filters || [], config.tokenizer ? [config.tokenizer] : [], config.token_filters || []).join(' → ');
        }
        if (kind === 'token_maps') {
          var tokens = config.tokens || [];
          return tokens.length + (tokens.length === 1 ? ' word' : ' words');
        }
        return config.type || '';
      };

      // Date-time parsers are edited in place: a name and its layouts, one
      // per line.
      $scope.parsers = {form: {name: '', layouts: ''}};
      $scope.addParser = function () {
        var form = $scope.parsers.form;
        if (!form.name) {
          return;
        }
        $scope.mapping.analysis.date_time_parsers = $scope.mapping.analysis.date_time_parsers || {};
        $scope.mapping.analysis.date_time_parsers[form.name] = {
          type: 'flexiblefmt',
          layouts: form.layouts.split('\n').map(function (l) { return l.trim(); }).filter(Boolean)
        };
        $scope.parsers.form = {name: '', layouts: ''};
        $scope.$emit('nimboMappingChanged');
      };
    }]);
})();
