// The page side of the WYSIWYG editor. It runs in a world of its own, so the page's scripts
// can neither see nor call the bridge. The editor reads the markup synchronously, so every
// change of the document is pushed to it at once; the loader prepends parlanGeneration (which
// document this is) and the web channel's client library.
(function () {
    'use strict';
    let bridge = null;

    // Chromium offers formatBlock for these; the editor names them for the user.
    const blockTags = ['p', 'pre', 'address', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'div'];

    function serialize() {
        let text = '';
        const type = document.doctype;
        if (type) {
            text = '<!DOCTYPE ' + type.name;
            if (type.publicId) text += ' PUBLIC "' + type.publicId + '"';
            if (type.systemId) text += (type.publicId ? ' "' : ' SYSTEM "') + type.systemId + '"';
            text += '>';
        }
        return text + document.documentElement.outerHTML;
    }

    function selectionRange() {
        const selection = window.getSelection();
        if (selection.rangeCount > 0 && document.body &&
            document.body.contains(selection.getRangeAt(0).commonAncestorContainer))
            return selection.getRangeAt(0);
        return null;
    }

    // Commands act on the selection; a document nobody has clicked into yet gets the caret at
    // the end of its body, where the author would expect an insertion to land.
    function ensureSelection() {
        if (selectionRange() || !document.body) return;
        const range = document.createRange();
        range.selectNodeContents(document.body);
        range.collapse(false);
        const selection = window.getSelection();
        selection.removeAllRanges();
        selection.addRange(range);
    }

    function closest(node, names) {
        for (let n = node; n && n !== document.body; n = n.parentNode)
            if (n.nodeType === Node.ELEMENT_NODE && names.includes(n.localName)) return n;
        return null;
    }

    function currentCell() {
        const range = selectionRange();
        return range ? closest(range.startContainer, ['td', 'th']) : null;
    }

    // The cells of the start cell's row that the selection touches, left to right.
    function selectedCellsOfRow() {
        const range = selectionRange();
        const first = currentCell();
        if (!range || !first) return [];
        return Array.from(first.parentNode.cells).filter(
            (cell) => cell === first || range.intersectsNode(cell));
    }

    function tableOf(cell) {
        return closest(cell, ['table']);
    }

    // Attribute texts come as the table parameters spell them: blank-separated name=value
    // pairs or bare names. Only plain names are taken, and never an event handler, so a field
    // can add attributes but no script and no markup.
    function applyAttributes(element, text) {
        for (const token of text.split(/\s+/)) {
            if (!token) continue;
            const equals = token.indexOf('=');
            const name = equals < 0 ? token : token.slice(0, equals);
            const value = equals < 0 ? '' : token.slice(equals + 1);
            if (!/^[A-Za-z][A-Za-z0-9-]*$/.test(name) || /^on/i.test(name)) continue;
            element.setAttribute(name, value);
        }
    }

    function newCellLike(cell) {
        const fresh = document.createElement(cell.localName);
        for (const attribute of Array.from(cell.attributes))
            if (attribute.name !== 'colspan' && attribute.name !== 'rowspan')
                fresh.setAttribute(attribute.name, attribute.value);
        fresh.appendChild(document.createElement('br'));
        return fresh;
    }

    function columnIndex(cell) {
        let index = 0;
        for (const c of Array.from(cell.parentNode.cells)) {
            if (c === cell) return index;
            index += c.colSpan;
        }
        return index;
    }

    const custom = {
        insertTable: {
            enabled: () => document.designMode === 'on',
            run(parameters) {
                const table = document.createElement('table');
                applyAttributes(table, parameters.tableAttrs);
                if (parameters.caption) {
                    const caption = document.createElement('caption');
                    caption.textContent = parameters.caption;
                    table.appendChild(caption);
                }
                const body = document.createElement('tbody');
                for (let r = 0; r < parameters.rows; ++r) {
                    const row = document.createElement('tr');
                    for (let c = 0; c < parameters.columns; ++c) {
                        const cell = document.createElement('td');
                        applyAttributes(cell, parameters.cellAttrs);
                        cell.appendChild(document.createElement('br'));
                        row.appendChild(cell);
                    }
                    body.appendChild(row);
                }
                table.appendChild(body);
                // Through the editing command, so that undo takes the table away again.
                document.execCommand('insertHTML', false, table.outerHTML);
            },
        },
        insertRow: {
            enabled: () => currentCell() !== null,
            run() {
                const row = currentCell().parentNode;
                const fresh = document.createElement('tr');
                for (const cell of Array.from(row.cells)) {
                    const added = newCellLike(cell);
                    if (cell.colSpan > 1) added.colSpan = cell.colSpan;
                    fresh.appendChild(added);
                }
                row.parentNode.insertBefore(fresh, row.nextSibling);
            },
        },
        insertColumn: {
            enabled: () => currentCell() !== null,
            run() {
                const cell = currentCell();
                const after = columnIndex(cell) + cell.colSpan;
                for (const row of Array.from(tableOf(cell).rows)) {
                    let index = 0;
                    let before = null;
                    for (const c of Array.from(row.cells)) {
                        if (index >= after) {
                            before = c;
                            break;
                        }
                        index += c.colSpan;
                    }
                    const model = row.cells.length > 0 ? row.cells[Math.min(
                        row.cells.length - 1, before ? before.cellIndex : row.cells.length - 1)] : cell;
                    row.insertBefore(newCellLike(model), before);
                }
            },
        },
        deleteRows: {
            enabled: () => currentCell() !== null,
            run() {
                const range = selectionRange();
                const row = currentCell().parentNode;
                const table = tableOf(row);
                const rows = Array.from(table.rows).filter(
                    (r) => r === row || range.intersectsNode(r));
                for (const r of rows) r.remove();
                if (table.rows.length === 0) table.remove();
            },
        },
        mergeCells: {
            enabled: () => selectedCellsOfRow().length > 1,
            run() {
                const cells = selectedCellsOfRow();
                const first = cells[0];
                for (const cell of cells.slice(1)) {
                    first.colSpan += cell.colSpan;
                    while (cell.firstChild) first.appendChild(cell.firstChild);
                    cell.remove();
                }
            },
        },
    };

    // Font names come back quoted when they hold blanks; the editor compares plain names.
    function value(name) {
        try {
            const answer = document.queryCommandValue(name);
            return name === 'fontName' ? answer.replace(/^"(.*)"$/, '$1') : answer;
        } catch (e) {
            return null;
        }
    }

    function flag(query, name) {
        try {
            return document[query](name);
        } catch (e) {
            return null;
        }
    }

    function state() {
        const s = {
            copy: flag('queryCommandEnabled', 'copy'),
            cut: flag('queryCommandEnabled', 'cut'),
            paste: flag('queryCommandEnabled', 'paste'),
            undo: flag('queryCommandEnabled', 'undo'),
            redo: flag('queryCommandEnabled', 'redo'),
            bold: flag('queryCommandState', 'bold'),
            italic: flag('queryCommandState', 'italic'),
            underline: flag('queryCommandState', 'underline'),
            numbered: flag('queryCommandState', 'insertOrderedList'),
            bullets: flag('queryCommandState', 'insertUnorderedList'),
            justifyRight: flag('queryCommandState', 'justifyRight'),
            justifyCenter: flag('queryCommandState', 'justifyCenter'),
            fontName: value('fontName'),
            fontSize: value('fontSize'),
            foreColor: value('foreColor'),
            blockFormatEnabled: flag('queryCommandEnabled', 'formatBlock'),
            blockFormat: value('formatBlock'),
        };
        for (const name in custom) s[name] = custom[name].enabled();
        return s;
    }

    let reporting = false;
    function report() {
        if (bridge && !reporting) {
            reporting = true;
            // One report per task, after whatever the event did to the selection.
            setTimeout(() => {
                reporting = false;
                bridge.stateChanged(parlanGeneration, state());
            }, 0);
        }
    }

    // Counts the commands that reached the document, so that a caller can tell a command that
    // was sent from one that was left out because nothing would change.
    window.parlanEditor = {
        executed: 0,
        // A command of the browser: sent only while it is enabled.
        exec(name, argument) {
            ensureSelection();
            if (!document.queryCommandEnabled(name)) return false;
            ++this.executed;
            document.execCommand(name, false, argument);
            report();
            return true;
        },
        // A formatting command that compares first: nothing is sent when the selection already
        // has the wanted value.
        set(name, argument, wanted) {
            ensureSelection();
            const current = typeof wanted === 'boolean' ? flag('queryCommandState', name)
                                                        : value(name);
            if (current === wanted) return false;
            return this.exec(name, argument);
        },
        run(name, parameters) {
            ensureSelection();
            const command = custom[name];
            if (!command.enabled()) return false;
            ++this.executed;
            command.run(parameters);
            report();
            return true;
        },
        find(text) {
            return window.find(text, false, false, true);
        },
        blockTags,
        serialize,
    };

    new QWebChannel(qt.webChannelTransport, (channel) => {
        bridge = channel.objects.editorBridge;
        document.designMode = 'on';
        // The observer hears all changes of one task at once: one copy of the markup each.
        new MutationObserver(() => bridge.markupChanged(parlanGeneration, serialize())).observe(document, {subtree: true, childList: true, attributes: true,
                              characterData: true});
        document.addEventListener('mouseup', report);
        document.addEventListener('keyup', report);
        bridge.documentLoaded(parlanGeneration, blockTags, state());
    });
})();
