// Runs the npm mikktspace package over meshes given one per line as
// "count positions... normals... texcoords..." and prints the tangents (x y z w per corner) per line.
const path = require('path');
const fs = require('fs');
const readline = require('readline');

const mikk = require(path.join(process.argv[2], 'mikktspace'));
const lines = readline.createInterface({ input: fs.createReadStream(process.argv[3]) });
const out = [];
lines.on('line', (line) => {
  const v = line.trim().split(/\s+/).map(Number);
  if (v.length < 2) return;
  const n = v[0];
  const pos = new Float32Array(v.slice(1, 1 + 3 * n));
  const nor = new Float32Array(v.slice(1 + 3 * n, 1 + 6 * n));
  const tex = new Float32Array(v.slice(1 + 6 * n, 1 + 8 * n));
  out.push(Array.from(mikk.generateTangents(pos, nor, tex)).join(' '));
});
lines.on('close', () => fs.writeFileSync(process.argv[4], out.join('\n') + '\n'));
