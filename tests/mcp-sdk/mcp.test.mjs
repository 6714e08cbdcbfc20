// Drives the built `vuro --mcp` with the official MCP client over stdio.
// VURO_EXE names the executable; the test fails when it, node or the client is missing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { McpError, ErrorCode, ListResourcesResultSchema } from '@modelcontextprotocol/sdk/types.js';

const exe = process.env.VURO_EXE;
const REFERENCE = 978307200; // 2001-01-01 in Unix seconds
const IDS = {
  standup: '6F1D2C3B-4A59-4E87-9D6C-5B4A39281706',
  empty: '0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3',
};
let home;

function note(id, title, created, extra = {}) {
  return {
    id, title, created: created - REFERENCE, duration: 0, thoughts: '', segments: [], summary: '', exchanges: [],
    ...extra,
  };
}

before(() => {
  assert.ok(exe, 'VURO_EXE must name the built vuro executable');
  assert.ok(existsSync(exe), `no executable at ${exe}`);
  home = mkdtempSync(join(tmpdir(), 'vuro-sdk-'));
  const folder = join(home, 'Library', 'Application Support', 'Vuro', 'Notes');
  mkdirSync(folder, { recursive: true });
  const save = (n) => writeFileSync(join(folder, `${n.id}.json`), JSON.stringify(n, null, 2));
  save(note(IDS.standup, 'Weekly stand-up', Date.UTC(2025, 2, 4, 14, 5, 9) / 1000, {
    duration: 1830,
    thoughts: 'Ask Zoë about the café budget',
    summary: '\nThe team agreed on the release date.\nMore later.',
    segments: [
      { start: 3.2, source: 'me', text: 'Good morning everyone.' },
      { start: 65.9, source: 'them', text: 'The café budget is fine.' },
    ],
    exchanges: [{ id: '11111111-2222-4333-8444-555555555555', question: 'When?', answer: 'Friday.' }],
  }));
  save(note(IDS.empty, '', Date.UTC(2025, 0, 2, 9, 0, 0) / 1000));
  writeFileSync(join(folder, 'broken.json'), '{"id": "nope"');
});

after(() => {
  if (home) rmSync(home, { recursive: true, force: true });
});

// A transport that can ask for another protocol version and records the one agreed on.
class RecordingTransport extends StdioClientTransport {
  constructor(options, askFor) {
    super(options);
    this.askFor = askFor;
    this.agreed = undefined;
  }
  async send(message, options) {
    if (this.askFor && message.method === 'initialize') {
      message = { ...message, params: { ...message.params, protocolVersion: this.askFor } };
    }
    return super.send(message, options);
  }
  setProtocolVersion(version) {
    this.agreed = version;
    super.setProtocolVersion?.(version);
  }
}

async function connect(askFor) {
  const transport = new RecordingTransport(
    { command: exe, args: ['--mcp'], env: { HOME: home, TZ: 'UTC' }, stderr: 'pipe' }, askFor);
  const client = new Client({ name: 'vuro-sdk-test', version: '1.0.0' });
  await client.connect(transport);
  return { client, transport };
}

function textOf(result) {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  return result.content[0].text;
}

test('initialize negotiates the version and names the server', async () => {
  for (const [askFor, agreed] of [[undefined, '2025-11-25'], ['2025-03-26', '2025-03-26'], ['2024-11-05', '2024-11-05']]) {
    const { client, transport } = await connect(askFor);
    assert.equal(transport.agreed, agreed);
    assert.deepEqual(client.getServerVersion(), { name: 'vuro', title: 'Vuro', version: '0.4.0' });
    assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
    assert.match(client.getInstructions(), /^Vuro keeps the owner's notes from meetings and calls on this computer:/);
    await client.close();
  }
});

test('tools/list gives the three read-only tools with valid schemas', async () => {
  const { client } = await connect();
  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((t) => t.name), ['list_notes', 'search_notes', 'get_note']);
  for (const t of tools) assert.deepEqual(t.annotations, { readOnlyHint: true, openWorldHint: false });
  assert.deepEqual(tools[1].inputSchema.required, ['query']);
  assert.deepEqual(tools[2].inputSchema.required, ['id']);
  await client.ping();
  await client.close();
});

test('every tool answers through the client', async () => {
  const { client } = await connect();

  const list = JSON.parse(textOf(await client.callTool({ name: 'list_notes', arguments: {} })));
  assert.equal(list.total, 2);
  assert.deepEqual(list.notes[0], {
    id: IDS.standup, title: 'Weekly stand-up', date: '2025-03-04T14:05:09Z', length: '31 min',
    summary: 'The team agreed on the release date.',
  });
  assert.deepEqual(list.notes[1], { id: IDS.empty, title: 'New note', date: '2025-01-02T09:00:00Z', length: '0 s' });

  const found = JSON.parse(textOf(await client.callTool({ name: 'search_notes', arguments: { query: ' CAFÉ ' } })));
  assert.equal(found.query, 'CAFÉ');
  assert.equal(found.total, 1);
  assert.equal(found.notes[0].matches, 2);
  assert.deepEqual(found.notes[0].snippets, [
    { in: "owner's notes", text: 'Ask Zoë about the café budget' },
    { in: 'transcript', text: '[1:05] Them: The café budget is fine.' },
  ]);

  const refused = await client.callTool({ name: 'search_notes', arguments: { query: '  ' } });
  assert.equal(refused.isError, true);
  assert.equal(textOf(refused), 'search_notes needs a query.');

  const read = await client.callTool({ name: 'get_note', arguments: { id: IDS.standup.toLowerCase() } });
  assert.equal(read.isError, false);
  assert.equal(textOf(read), [
    '# Weekly stand-up', 'Date: 2025-03-04T14:05:09Z', 'Length: 31 min', `ID: ${IDS.standup}`, '',
    '## Summary by Claude', '\nThe team agreed on the release date.\nMore later.', '',
    "## The owner's typed notes", 'Ask Zoë about the café budget', '',
    '## Questions and answers', 'Q: When?\nA: Friday.', '',
    '## Transcript (Me is the owner, Them is the other people on the call)',
    '[0:03] Me: Good morning everyone.', '[1:05] Them: The café budget is fine.',
  ].join('\n'));

  const missing = await client.callTool({ name: 'get_note', arguments: { id: '../broken' } });
  assert.equal(missing.isError, true);
  assert.equal(textOf(missing), 'No note with id "../broken". Find the id with list_notes or search_notes.');

  const part = await client.callTool({ name: 'get_note', arguments: { id: IDS.empty, part: 2 } });
  assert.equal(textOf(part), 'This transcript has 0 parts; ask for part 1 to 1.');

  await assert.rejects(client.callTool({ name: 'delete_note', arguments: {} }), (e) => {
    assert.ok(e instanceof McpError);
    assert.equal(e.code, ErrorCode.InvalidParams);
    assert.match(e.message, /Unknown tool: delete_note/);
    return true;
  });
  await client.close();
});

test('an unknown method is refused and the server ends cleanly when the client closes', async () => {
  const { client, transport } = await connect();
  await assert.rejects(client.request({ method: 'resources/list', params: {} }, ListResourcesResultSchema), (e) => {
    assert.ok(e instanceof McpError);
    assert.equal(e.code, ErrorCode.MethodNotFound);
    assert.match(e.message, /Method not found: resources\/list/);
    return true;
  });
  let stderr = '';
  transport.stderr.on('data', (chunk) => { stderr += chunk; });
  const child = transport._process;
  assert.ok(child, 'the transport keeps its child process');
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  await client.close();
  assert.deepEqual(await exited, { code: 0, signal: null });
  // The start line and nothing else.
  assert.equal(stderr, `vuro mcp: serving ${join(home, 'Library', 'Application Support', 'Vuro', 'Notes')}\n`);
});
