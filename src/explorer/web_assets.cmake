# The two embedded tables: the web interface (web/static plus the browser
# libraries that npm installs from package-lock.json) and the mapping editor
# (web/static-nimbo-mapping).

set(_npm ${PROJECT_SOURCE_DIR}/node_modules)
set(_browser_libraries
  ${_npm}/angular/README.md                          static/lib/angular/README.md
  ${_npm}/angular/angular-csp.css                    static/lib/angular/angular-csp.css
  ${_npm}/angular/angular.js                         static/lib/angular/angular.js
  ${_npm}/angular/angular.min.js                     static/lib/angular/angular.min.js
  ${_npm}/angular/angular.min.js.gzip                static/lib/angular/angular.min.js.gzip
  ${_npm}/angular/angular.min.js.map                 static/lib/angular/angular.min.js.map
  ${_npm}/angular/bower.json                         static/lib/angular/bower.json
  ${_npm}/angular/index.js                           static/lib/angular/index.js
  ${_npm}/angular/package.json                       static/lib/angular/package.json
  ${_npm}/angular-route/angular-route.js             static/lib/angular-route/angular-route.js
  ${_npm}/angular-ui-bootstrap/README.md             static/lib/angular-bootstrap/README.md
  ${_npm}/angular-ui-bootstrap/index.js              static/lib/angular-bootstrap/index.js
  ${_npm}/angular-ui-bootstrap/package.json          static/lib/angular-bootstrap/package.json
  ${_npm}/angular-ui-bootstrap/dist/ui-bootstrap-csp.css  static/lib/angular-bootstrap/ui-bootstrap-csp.css
  ${_npm}/angular-ui-bootstrap/dist/ui-bootstrap-tpls.js  static/lib/angular-bootstrap/ui-bootstrap-tpls.js
  ${_npm}/angular-ui-bootstrap/dist/ui-bootstrap.js       static/lib/angular-bootstrap/ui-bootstrap.js
  # The package ships no minified builds; the readable ones are served
  # under the minified names too.
  ${_npm}/angular-ui-bootstrap/dist/ui-bootstrap-tpls.js  static/lib/angular-bootstrap/ui-bootstrap-tpls.min.js
  ${_npm}/angular-ui-bootstrap/dist/ui-bootstrap.js       static/lib/angular-bootstrap/ui-bootstrap.min.js
  ${_npm}/angular-ui-tree/CHANGELOG.md               static/lib/angular-ui-tree/CHANGELOG.md
  ${_npm}/angular-ui-tree/LICENSE                    static/lib/angular-ui-tree/LICENSE
  ${_npm}/angular-ui-tree/README.md                  static/lib/angular-ui-tree/README.md
  ${_npm}/angular-ui-tree/dist/angular-ui-tree.js    static/lib/angular-ui-tree/dist/angular-ui-tree.js
  ${_npm}/angular-ui-tree/dist/angular-ui-tree.min.css static/lib/angular-ui-tree/dist/angular-ui-tree.min.css
  ${_npm}/angular-ui-tree/dist/angular-ui-tree.min.js static/lib/angular-ui-tree/dist/angular-ui-tree.min.js
  ${_npm}/bootstrap/dist/css/bootstrap.css           static/css/bootstrap.css
  ${_npm}/bootstrap/dist/css/bootstrap.css.map       static/css/bootstrap.css.map
  ${_npm}/bootstrap/dist/css/bootstrap.min.css       static/css/bootstrap.min.css
  ${_npm}/bootstrap/dist/css/bootstrap-theme.css     static/css/bootstrap-theme.css
  ${_npm}/bootstrap/dist/css/bootstrap-theme.css.map static/css/bootstrap-theme.css.map
  ${_npm}/bootstrap/dist/css/bootstrap-theme.min.css static/css/bootstrap-theme.min.css
  ${_npm}/bootstrap/dist/fonts/glyphicons-halflings-regular.eot  static/fonts/glyphicons-halflings-regular.eot
  ${_npm}/bootstrap/dist/fonts/glyphicons-halflings-regular.svg  static/fonts/glyphicons-halflings-regular.svg
  ${_npm}/bootstrap/dist/fonts/glyphicons-halflings-regular.ttf  static/fonts/glyphicons-halflings-regular.ttf
  ${_npm}/bootstrap/dist/fonts/glyphicons-halflings-regular.woff static/fonts/glyphicons-halflings-regular.woff
  ${_npm}/bootstrap/dist/js/bootstrap.js             static/lib/bootstrap/bootstrap.js
  # The interface loads UI Bootstrap from lib/angular-bootstrap/; this older
  # path serves the same release.
  ${_npm}/angular-ui-bootstrap/dist/ui-bootstrap-tpls.js  static/lib/bootstrap/ui-bootstrap-tpls-0.11.0.min.js
  ${_npm}/bootstrap-lightbox/build/bootstrap-lightbox.js     static/lib/bootstrap/bootstrap-lightbox.js
  ${_npm}/bootstrap-lightbox/build/bootstrap-lightbox.min.js static/lib/bootstrap/bootstrap-lightbox.min.js
  # The file name is the interface's fixed path; the release served is the
  # one package-lock.json pins (see the README).
  ${_npm}/jquery/dist/jquery.js                      static/lib/jquery/jquery-2.1.1.js
  ${_npm}/jquery-ui-dist/jquery-ui.js                static/lib/jquery/jquery-ui.js
  ${_npm}/jquery-ui-dist/jquery-ui.min.js            static/lib/jquery/jquery-ui.min.js
  ${_npm}/d3/d3.js                                   static/lib/d3.v3.js
  # The package ships only the readable build; it is served under the name
  # the interface loads.
  ${_npm}/humanize/humanize.js                       static/lib/humanize.min.js
  ${_npm}/jsonpointer/jsonpointer.js                 static/lib/jsonpointer.js
  ${_npm}/prismjs/prism.js                           static/lib/prism.js
  ${_npm}/prismjs/themes/prism.css                   static/css/prism.css
  ${_npm}/rickshaw/rickshaw.min.js                   static/lib/rickshaw.min.js
  ${_npm}/rickshaw/rickshaw.min.css                  static/css/rickshaw.min.css
)

nimbo_asset_table(nimbo_explorer_static_assets
  ROOT static
  NAMESPACE nimbo::explorer
  FUNCTION StaticAssets
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/web/static
  EXTRA ${_browser_libraries}
  GIT_PATHS ${PROJECT_SOURCE_DIR}/package-lock.json)

nimbo_asset_table(nimbo_explorer_mapping_assets
  ROOT static-nimbo-mapping
  NAMESPACE nimbo::explorer
  FUNCTION MappingEditorAssets
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/web/static-nimbo-mapping)

add_library(nimbo_explorer_asset_tables INTERFACE)
target_link_libraries(nimbo_explorer_asset_tables INTERFACE
  nimbo_explorer_static_assets nimbo_explorer_mapping_assets)
