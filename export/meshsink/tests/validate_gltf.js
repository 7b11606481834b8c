// Runs the Khronos glTF validator on one .gltf or .glb file and prints its verdict as one JSON line:
// {"errors": n, "warnings": n, "messages": [...]}. Side files are read from the file's folder.
//
// node validate_gltf.js <gltf-validator module folder> <file>
'use strict';
const fs = require('fs');
const path = require('path');

const validator = require(process.argv[2]);
const file = process.argv[3];
const folder = path.dirname(file);
const severities = ['error', 'warning', 'info', 'hint'];

validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
    uri: path.basename(file),
    maxIssues: 200,
    externalResourceFunction: (uri) => new Promise((resolve, reject) => {
        fs.readFile(path.join(folder, decodeURIComponent(uri)), (error, data) => {
            if (error)
                reject(error.toString());
            else
                resolve(new Uint8Array(data));
        });
    }),
}).then((report) => {
    const messages = report.issues.messages.map(
        (m) => `${severities[m.severity] || m.severity} ${m.code} ${m.pointer || ''}: ${m.message}`);
    console.log(JSON.stringify({errors: report.issues.numErrors, warnings: report.issues.numWarnings, messages}));
}).catch((error) => {
    console.error(String(error));
    process.exit(2);
});
