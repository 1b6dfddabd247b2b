// The package's entry point: the earlier-revision add-on. ZK_BUILD_DIR names
// another build directory (relative to the package root) than build/.
'use strict';
const path = require('node:path');

module.exports = require(path.resolve(__dirname, process.env.ZK_BUILD_DIR || 'build', 'analyzer.node'));
