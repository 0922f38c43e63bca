#!/usr/bin/env python3
"""Checks the interface's translations against the sources.

    check_translations.py LUPDATE SOURCE_DIR TS...

For every .ts file: lupdate (the same options as the update_translations target) is run over
the sources into a copy of it, and every message found there must be translated (no entry
unfinished or empty: a text added to the code and not yet translated fails here), with the same
%1, %2 ... as its source; the file kept in the repository must hold exactly those messages (run
the update_translations target and translate what it adds). Then every string literal of the
sources that holds a Cyrillic letter must be part of a text that lupdate found, i.e. it goes
through tr(), QCoreApplication::translate() or QT_TRANSLATE_NOOP(): a Russian text the
translation system does not see would stay Russian in every language. Comments do not count.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

CYRILLIC = re.compile('[\u0400-\u04ff]')
PLACEHOLDER = re.compile(r'%L?(\d+)')


def text_of(element):
    """An element's text with the control characters lupdate writes as <byte value="xd"/>."""
    if element is None:
        return ''
    text = element.text or ''
    for child in element:
        if child.tag == 'byte':
            value = child.get('value')  # "xd" (hexadecimal) or "13"
            text += chr(int(value[1:], 16) if value.startswith('x') else int(value))
        text += child.tail or ''
    return text


def messages(ts_path):
    found = {}
    for context in ET.parse(ts_path).getroot().findall('context'):
        name = context.findtext('name')
        for message in context.findall('message'):
            translation = message.find('translation')
            found[(name, text_of(message.find('source')))] = (
                text_of(translation), translation.get('type'))
    return found


def literals(text):
    """The string literals of a C++ source, comments and character literals skipped."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            i = text.find('\n', i)
            i = n if i < 0 else i
        elif text.startswith('/*', i):
            i = text.find('*/', i + 2)
            i = n if i < 0 else i + 2
        elif c == "'":
            i += 1
            while i < n and text[i] != "'":
                i += 2 if text[i] == '\\' else 1
            i += 1
        elif c == '"':
            start = i + 1
            i += 1
            while i < n and text[i] != '"':
                i += 2 if text[i] == '\\' else 1
            yield text[start:i]
            i += 1
        else:
            i += 1


def unescape(literal):
    return (literal.replace('\\n', '\n').replace('\\r', '\r').replace('\\t', '\t')
            .replace('\\"', '"').replace('\\\\', '\\'))


def main():
    lupdate, source_dir, ts_files = sys.argv[1], sys.argv[2], sys.argv[3:]
    failures = []
    sources = set()
    for ts in ts_files:
        with tempfile.TemporaryDirectory() as folder:
            fresh = os.path.join(folder, os.path.basename(ts))
            shutil.copy(ts, fresh)
            subprocess.run([lupdate, '-silent', '-no-obsolete', '-locations', 'none',
                            '-source-language', 'ru', os.path.join(source_dir, 'src'),
                            os.path.join(source_dir, 'app'), '-ts', fresh], check=True)
            found = messages(fresh)
        kept = messages(ts)
        for (context, source), (translation, kind) in sorted(found.items()):
            sources.add(source)
            where = '%s: [%s] %r' % (os.path.basename(ts), context, source)
            if kind == 'unfinished' or not translation:
                failures.append(where + ': not translated')
            elif sorted(PLACEHOLDER.findall(source)) != sorted(PLACEHOLDER.findall(translation)):
                failures.append(where + ': the translation has other placeholders: %r'
                                % translation)
        for key in sorted(set(kept) - set(found)):
            failures.append('%s: [%s] %r: no longer in the sources' % (os.path.basename(ts), *key))
        for key in sorted(set(found) - set(kept)):
            failures.append('%s: [%s] %r: not in the file (run the update_translations target)'
                            % (os.path.basename(ts), *key))
        print('%s: %d messages' % (os.path.basename(ts), len(found)))
    for folder in ('src', 'app'):
        for root, _, names in os.walk(os.path.join(source_dir, folder)):
            for name in sorted(names):
                if not name.endswith(('.cpp', '.h')):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding='utf-8') as f:
                    text = f.read()
                for literal in literals(text):
                    if CYRILLIC.search(literal):
                        piece = unescape(literal)
                        if not any(piece in source for source in sources):
                            failures.append('%s: %r: a Russian text outside the translation '
                                            'system' % (os.path.relpath(path, source_dir), piece))
    for failure in failures:
        print('FAIL ' + failure)
    print('%d problems' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
