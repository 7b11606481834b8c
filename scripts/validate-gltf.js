// Checks glTF files with the Khronos glTF validator and prints one line per file: its problems and
// what it holds (with --json, one JSON object per file). Exits with 1 when any file has errors or
// warnings.
//
// The writer writes no tangent streams, so a normal-mapped primitive is reported as relying on the
// viewer's generated tangent space. That warning is listed and counted apart, not as a fault.
//
// node scripts/validate-gltf.js [--json] <file>...
'use strict';
const fs = require('fs');
const path = require('path');

const validator = require(path.join(__dirname, '..', '.tools', 'node', 'node_modules', 'gltf-validator'));
const severities = ['error', 'warning', 'info', 'hint'];
const generatedTangents = 'MESH_PRIMITIVE_GENERATED_TANGENT_SPACE';

async function check(file, json) {
    const folder = path.dirname(file);
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
        uri: path.basename(file),
        maxIssues: 100,
        externalResourceFunction: (uri) => fs.promises.readFile(path.join(folder, decodeURIComponent(uri)))
            .then((data) => new Uint8Array(data)),
    });
    const issues = report.issues;
    const info = report.info || {};
    const messages = issues.messages.map(
        (m) => `${severities[m.severity] || m.severity} ${m.code} ${m.pointer || ''}: ${m.message}`);
    const tangentWarnings = issues.messages.filter((m) => m.severity === 1 && m.code === generatedTangents).length;
    const warnings = issues.numWarnings - tangentWarnings;
    const clean = issues.numErrors === 0 && warnings === 0;
    if (json) {
        console.log(JSON.stringify({file, errors: issues.numErrors, warnings, tangentWarnings, messages}));
        return clean;
    }
    console.log(`${file}: ${issues.numErrors} errors, ${warnings} warnings` +
                (tangentWarnings ? ` (and ${tangentWarnings} on generated tangents)` : '') + '; ' +
                `${info.materialCount || 0} materials, ${info.drawCallCount || 0} draw calls, ` +
                `${info.totalTriangleCount || 0} triangles, ${(info.resources || []).length} resources`);
    for (const m of messages)
        console.log(`  ${m}`);
    return clean;
}

(async () => {
    const args = process.argv.slice(2);
    const json = args[0] === '--json';
    let clean = true;
    for (const file of json ? args.slice(1) : args)
        clean = (await check(file, json)) && clean;
    process.exit(clean ? 0 : 1);
})().catch((error) => {
    console.error(String(error));
    process.exit(2);
});
