#!/usr/bin/env python3
"""Writes the generated part of the seed corpus (fuzz/corpus/<target>/) from the record
tables and command signatures in src/: one small valid example per record in its object form,
its array form and as a list, and one valid and one refused call per command. Run it again
after the tables change; hand-written seeds in the same folders are left alone."""
import json
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
SRC = ROOT / "src"
CORPUS = ROOT / "fuzz" / "corpus"

ENUMS = {}
for name, values in re.findall(r"^QUORVEL_ENUM_NAMES\((\w+), (\".*?)\)\n", (SRC / "api/records/enums.hpp").read_text(), re.S | re.M):
    ENUMS[name] = re.findall(r'"([A-Z_]+)"', values)

STRUCTS = {}
RECORDS = {}
for header in sorted((SRC / "api/records").glob("*.hpp")):
    text = header.read_text()
    for name, body in re.findall(r"struct (\w+) \{\n(.*?)\n\};", text, re.S):
        STRUCTS[name] = [(t.strip(), m) for t, m in re.findall(r"^\s+(.+?) (\w+);$", body, re.M)]
    for name, fields in re.findall(r"QUORVEL_RECORD\((\w+),(.*?)\)\n(?=QUORVEL_RECORD|\n|\})", text, re.S):
        RECORDS[name] = dict((m, k) for k, m in re.findall(r'QUORVEL_FIELD\("(\w+)", (\w+)\)', fields))


def example(type_text, depth):
    m = re.fullmatch(r"(?:std::optional|Nullable|Box|List|std::vector)<(.+)>", type_text)
    if m:
        inner = m.group(1)
        if type_text.startswith(("List<", "std::vector<")):
            return [example(inner, depth + 1)] if depth < 5 else []
        return example(inner, depth)
    if type_text in ("int64_t", "int32_t"):
        return 7
    if type_text == "bool":
        return True
    if type_text == "std::string":
        return "text"
    if type_text == "DateTime":
        return "2024-05-01T12:30:00+02:00"
    if type_text in ENUMS:
        return ENUMS[type_text][0]
    if type_text in RECORDS:
        return record_object(type_text, depth + 1) if depth < 5 else None
    raise SystemExit(f"no example for {type_text}")


def record_object(name, depth=0):
    return {RECORDS[name][m]: example(t, depth) for t, m in STRUCTS[name] if m in RECORDS[name]}


def record_array(name):
    return [example(t, 0) for t, m in STRUCTS[name] if m in RECORDS[name]]


def write(target, file_name, content):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / file_name).write_text(content)


for name in sorted(RECORDS):
    obj = json.dumps(record_object(name), ensure_ascii=False)
    write("record_reader", f"{name}.object.json", f"{name}\n{obj}")
    write("record_reader", f"{name}.array.json", f"{name}\n{json.dumps(record_array(name))}")
    write("record_reader", f"{name}.list.json", f"{name}[]\n[{obj}, {obj}]")

# Each command's keys come from its argument struct, the kind from the member's type.
KINDS = {"std::string": "Text", "PathText": "Path", "std::optional<std::string>": "OptionalText",
         "int64_t": "Int64", "std::optional<int64_t>": "OptionalInt64", "int32_t": "Int32", "bool": "Bool",
         "std::vector<std::string>": "TextList", "std::vector<api::records::NotificationKind>": "NotificationKinds",
         "api::records::Reason": "Reason", "std::shared_ptr<ipc::Channel>": "Channel"}
specs = {}
for header in ("games/command_args.hpp", "community/command_args.hpp", "ipc/local_args.hpp"):
    for struct, body in re.findall(r"^struct (\w+) \{\n(.*?)^\};", (SRC / header).read_text(), re.S | re.M):
        members = {m: t for t, m in re.findall(r"^  ([\w:<>]+) (\w+);$", body, re.M)}
        specs[struct] = [(key, KINDS[members[m]]) for key, m in re.findall(r'arg_field\("(\w+)", &\w+::(\w+)\)', body)]
commands = re.findall(r'^    command(?:<(?:\w+::)?(\w+)>)?\("(\w+)"', (SRC / "ipc/commands.hpp").read_text(), re.M)
VALUES = {"Text": "a-slug", "Path": "a-slug", "OptionalText": "stable", "Int64": 42, "OptionalInt64": 9007199254740993,
          "Int32": 1, "Bool": False, "TextList": ["a", "b"], "NotificationKinds": ["FORUM_REPLY", "POLL"],
          "Reason": {"SPAM": None}, "Channel": "__CHANNEL__:3"}
WRONG = {"Text": 5, "Path": 5, "OptionalText": [], "Int64": 1.5, "OptionalInt64": "7", "Int32": 2147483648,
         "Bool": "true", "TextList": [1], "NotificationKinds": ["MAIL"], "Reason": {"SPAM": 1},
         "Channel": "__CHANNEL__:4294967296"}
for args, name in commands:
    arg_specs = specs.get(args, [])
    good = {key: VALUES[kind] for key, kind in arg_specs}
    write("ipc_arguments", f"{name}.json", f"{name}\n{json.dumps(good)}")
    if arg_specs:
        bad = dict(good)
        key, kind = arg_specs[-1]
        bad[key] = WRONG[kind]
        write("ipc_arguments", f"{name}.refused.json", f"{name}\n{json.dumps(bad)}")

# Small real examples of the other inputs.
HAND = {
    "app_config": {
        "fresh.json": '{\n  "download_dir": null,\n  "installs": []\n}',
        "no_installs.json": '{"download_dir": "/home/player/Games"}',
        "installed.json": json.dumps({"download_dir": "/home/player/.local/share/quorvelclient/games", "installs": [
            {"server": "https://api.quorvel.com", "gameId": 12, "platform": "linux-x86_64",
             "versionSlug": "1-4-0", "versionName": "1.4.0", "path": "/home/player/Games/1.4.0"},
            {"server": "http://127.0.0.1:8080", "gameId": -3, "platform": "windows-x86_64",
             "versionSlug": "beta", "versionName": "Beta \u00e4", "path": "C:\\Spiele\\Beta"}]}, indent=2),
        "array_form.json": '[null, [["https://api.quorvel.com", 1, "linux-x86_64", "v", "V", "/g/V"]]]',
        "escapes.json": '{"download_dir": "/tmp/\\u00e4\\n\\ud83d\\ude00", "installs": []}',
        "missing_key.json": '{"download_dir": null, "installs": [{"server": "s", "gameId": 1}]}',
        "truncated.json": '{\n  "download_dir": "/home/pl',
    },
    "error_body": {
        "empty_list.json": "[]",
        "message.json": '{"message": "Version not found", "status": 404}',
        "nested.json": '{"errors": [{"field": "title", "codes": ["TOO_LONG", 3.5e2]}], "ok": false}',
        "text.txt": "Internal Server Error",
        "empty.txt": "",
        "bom.json": "\ufeff[]",
        "deep.json": "[" * 130 + "]" * 130,
        "string.json": '"rate limited \\u00fc"',
    },
    "game_paths": {
        "version.txt": "1.4.0",
        "version_slash.txt": "Season 2/",
        "nested.txt": "Data/Maps/level01.pak",
        "windows.txt": "bin\\win64\\Game.exe",
        "dot_start.txt": "./readme.txt",
        "parent.txt": "../../etc/passwd",
        "inner_parent.txt": "data/../../x",
        "drive.txt": "C:\\Windows\\system32",
        "drive_relative.txt": "c:game.exe",
        "share.txt": "\\\\server\\share\\f",
        "verbatim.txt": "\\\\?\\C:\\x",
        "root.txt": "/usr/bin/game",
        "dots.txt": ".",
        "nul.txt": "a\0b",
    },
    "parse_callback": {
        "code.txt": "s1\n/callback?code=abc&state=s1",
        "error.txt": "s1\n/callback?error=access_denied&error_description=Nope+%C3%BC&state=s1",
        "wrong_state.txt": "s1\n/callback?code=abc&state=s2",
        "other_path.txt": "s1\n/favicon.ico",
        "dots.txt": "s1\n/x/../callback/./?state=s1&code=%zz",
        "backslash.txt": "s1\n\\callback?state=s1&code=1#frag",
        "repeated.txt": "s1\n/callback?state=x&state=s1&code=a&code=b",
        "bytes.txt": b"s1\n/callback?state=s1&code=\xff\xfe",
        "absolute.txt": "s1\nhttp://127.0.0.1:4000/callback?state=s1&code=z",
    },
    "callback_head": {
        "callback.txt": "GET /callback?code=abc&state=fuzz-state HTTP/1.1\r\nHost: 127.0.0.1:4000\r\nUser-Agent: Mozilla/5.0\r\n\r\n",
        "refused.txt": "GET /callback?error=access_denied&state=fuzz-state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
        "favicon.txt": "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
        "bare_lf.txt": "GET /callback?state=fuzz-state&code=x HTTP/1.1\nHost: a\n\n",
        "no_end.txt": "GET /callback?state=fuzz-state&code=x HTTP/1.1\r\nHost: a",
        "line_only.txt": "GET /callback?state=fuzz-state&code=y",
        "not_utf8.txt": b"GET /\xc3\x28 HTTP/1.1\r\n\r\n",
        "unicode_space.txt": "GET\u3000/callback?state=fuzz-state&code=z\u3000HTTP/1.1\r\n\r\n",
        "empty.txt": "",
    },
}
for target, files in HAND.items():
    for file_name, content in files.items():
        folder = CORPUS / target
        folder.mkdir(parents=True, exist_ok=True)
        # bytes where a seed is not UTF-8 on purpose
        data = content if isinstance(content, bytes) else content.encode("utf-8")
        (folder / file_name).write_bytes(data)
