// The page side of the WYSIWYG editor. It runs in a world of its own, so the page's scripts
// can neither see nor call the bridge (and they do not run at all: the page's own world has
// scripting off). A change of the document only bumps a version number; the markup is made
// when the editor asks for it, so that a keystroke never pays for serialising a large page.
// The loader prepends the web channel's client library.
(function () {
    'use strict';
    // Which document this is: the editor serves each one under a host of its own, numbered,
    // so that what a page that is being replaced still sends is told apart.
    const parlanGeneration = Number(location.host.replace(/^page/, ''));
    let bridge = null;

    // Chromium offers formatBlock for these; the editor names them for the user.
    const blockTags = ['p', 'pre', 'address', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'div'];

    function doctype() {
        const type = document.doctype;
        if (!type) return '';
        let text = '<!DOCTYPE ' + type.name;
        if (type.publicId) text += ' PUBLIC "' + type.publicId + '"';
        if (type.systemId) text += (type.publicId ? ' "' : ' SYSTEM "') + type.systemId + '"';
        return text + '>';
    }

    function keepsLineBreaks(element) {
        // The text of a script or a style sheet is read raw: a reference would stay as written.
        if (element && /^(script|style|xmp|iframe|noembed|noframes|noscript|plaintext)$/.test(
                           element.localName))
            return false;
        const style = element ? getComputedStyle(element).whiteSpace : 'normal';
        return style === 'pre' || style === 'pre-wrap' || style === 'pre-line' ||
               style === 'break-spaces';
    }

    // The project stores every page as one line, so a line break that is a character of the
    // text (Shift+Enter in a formatted block makes one) would vanish there. Such breaks are
    // written as character references, which survive and read back as the same character. A
    // line feed right after <pre> is dropped by every HTML reader, so a text that starts with
    // one gets a second.
    function serialize() {
        const breaks = [];
        const walker = document.createTreeWalker(document.documentElement, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(), index = 0; node; node = walker.nextNode(), ++index)
            if (node.data.includes('\n') && keepsLineBreaks(node.parentElement))
                breaks.push(index);
        if (breaks.length === 0) return doctype() + document.documentElement.outerHTML;

        // A stand-in character that the page itself does not hold marks the breaks in a copy.
        const whole = document.documentElement.outerHTML;
        let mark = 0xe000;
        while (whole.includes(String.fromCharCode(mark))) ++mark;
        mark = String.fromCharCode(mark);
        const copy = document.documentElement.cloneNode(true);
        const copies = document.createTreeWalker(copy, NodeFilter.SHOW_TEXT);
        let index = 0;
        let next = 0;
        for (let node = copies.nextNode(); node && next < breaks.length;
             node = copies.nextNode(), ++index) {
            if (index !== breaks[next]) continue;
            ++next;
            const parent = node.parentNode;
            const first = parent.firstChild === node && /^(pre|textarea|listing)$/.test(
                parent.localName || '');
            node.data = (first && node.data.startsWith('\n') ? mark : '') +
                        node.data.replace(/\n/g, mark);
        }
        return doctype() + copy.outerHTML.split(mark).join('&#10;');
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

    // The path of node below root as child indexes, to find its counterpart in a copy.
    function pathOf(node, root) {
        const path = [];
        for (let n = node; n && n !== root; n = n.parentNode)
            path.unshift(Array.prototype.indexOf.call(n.parentNode.childNodes, n));
        return path;
    }

    function nodeAt(root, path) {
        let node = root;
        for (const index of path) node = node.childNodes[index];
        return node;
    }

    // A table command changes a copy of the table, which then replaces the table through the
    // editing command: the change joins the editor's history, so undo and redo take it back
    // and forth in turn with typing. change gets the copy and a map from the page's nodes to
    // the copy's, and answers the copy's node the caret goes into (or null when the table is
    // to go). The caret lands at the start of that node's counterpart in the new table.
    function replaceTable(table, change) {
        const copy = table.cloneNode(true);
        const counterpart = (node) => nodeAt(copy, pathOf(node, table));
        const target = change(copy, counterpart);
        const range = document.createRange();
        range.selectNode(table);
        const selection = window.getSelection();
        selection.removeAllRanges();
        selection.addRange(range);
        if (!target || copy.rows.length === 0) {
            document.execCommand('delete', false);
            return;
        }
        const targetPath = pathOf(target, copy);
        const marker = 'data-parlan-replaced';
        copy.setAttribute(marker, '');
        document.execCommand('insertHTML', false, copy.outerHTML);
        const inserted = document.querySelector('table[' + marker + ']');
        if (!inserted) return;
        inserted.removeAttribute(marker);
        const caret = document.createRange();
        caret.setStart(nodeAt(inserted, targetPath) || inserted, 0);
        selection.removeAllRanges();
        selection.addRange(caret);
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
                // Through the editing command, so that undo takes the table away again. The
                // author goes on in the first cell, where the table is read from.
                const marker = 'data-parlan-inserted';
                table.setAttribute(marker, '');
                document.execCommand('insertHTML', false, table.outerHTML);
                const inserted = document.querySelector('table[' + marker + ']');
                if (!inserted) return;
                inserted.removeAttribute(marker);
                const first = inserted.querySelector('td, th');
                if (!first) return;
                const caret = document.createRange();
                caret.setStart(first, 0);
                const selection = window.getSelection();
                selection.removeAllRanges();
                selection.addRange(caret);
            },
        },
        insertRow: {
            enabled: () => currentCell() !== null,
            run() {
                const live = currentCell();
                replaceTable(tableOf(live), (copy, counterpart) => {
                    const row = counterpart(live.parentNode);
                    const fresh = document.createElement('tr');
                    for (const cell of Array.from(row.cells)) {
                        const added = newCellLike(cell);
                        if (cell.colSpan > 1) added.colSpan = cell.colSpan;
                        fresh.appendChild(added);
                    }
                    row.parentNode.insertBefore(fresh, row.nextSibling);
                    return fresh.cells[0] || row;
                });
            },
        },
        insertColumn: {
            enabled: () => currentCell() !== null,
            run() {
                const live = currentCell();
                replaceTable(tableOf(live), (copy, counterpart) => {
                    const cell = counterpart(live);
                    const after = columnIndex(cell) + cell.colSpan;
                    let target = null;
                    for (const row of Array.from(copy.rows)) {
                        let index = 0;
                        let before = null;
                        for (const c of Array.from(row.cells)) {
                            if (index >= after) {
                                before = c;
                                break;
                            }
                            index += c.colSpan;
                        }
                        const model = row.cells.length > 0
                                          ? row.cells[Math.min(row.cells.length - 1,
                                                               before ? before.cellIndex
                                                                      : row.cells.length - 1)]
                                          : cell;
                        const added = newCellLike(model);
                        row.insertBefore(added, before);
                        if (row === cell.parentNode) target = added;
                    }
                    return target;
                });
            },
        },
        deleteRows: {
            enabled: () => currentCell() !== null,
            run() {
                const range = selectionRange();
                const live = currentCell().parentNode;
                const table = tableOf(live);
                const doomed = Array.from(table.rows).filter(
                    (r) => r === live || range.intersectsNode(r));
                replaceTable(table, (copy, counterpart) => {
                    const rows = doomed.map(counterpart);
                    const last = rows[rows.length - 1];
                    let next = null;
                    for (const r of Array.from(copy.rows))
                        if (!rows.includes(r)) {
                            next = r;
                            if (r.rowIndex > last.rowIndex) break;
                        }
                    for (const r of rows) r.remove();
                    return next ? next.cells[0] || next : null;
                });
            },
        },
        mergeCells: {
            enabled: () => selectedCellsOfRow().length > 1,
            run() {
                const live = selectedCellsOfRow();
                replaceTable(tableOf(live[0]), (copy, counterpart) => {
                    const cells = live.map(counterpart);
                    const first = cells[0];
                    for (const cell of cells.slice(1)) {
                        first.colSpan += cell.colSpan;
                        while (cell.firstChild) first.appendChild(cell.firstChild);
                        cell.remove();
                    }
                    return first;
                });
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
            // Text right in a cell is a plain paragraph to the author, though no element says
            // so.
            blockFormat: value('formatBlock') || (currentCell() ? 'p' : ''),
        };
        for (const name in custom) s[name] = custom[name].enabled();
        return s;
    }

    let reporting = false;
    // Where the last report read the state: the selection's ends and the document's version.
    // Reading the state asks for the style at the caret several times over, which is a good
    // part of a keystroke's cost. The state follows from the selection, the document and the
    // style a command set for what is typed next; a typed letter is reported once its caret
    // has moved, and neither the key's release nor the selection's change, whichever comes
    // second, has anything new to tell. A key or a mouse button going down may set that
    // style, so after it the next report reads again; commands always do.
    let reportedAt = null;

    function place() {
        const selection = window.getSelection();
        return [selection.anchorNode, selection.anchorOffset, selection.focusNode,
                selection.focusOffset, version];
    }

    function report(always) {
        if (always === true) reportedAt = null;
        if (bridge && !reporting) {
            reporting = true;
            // One report per turn, after whatever the event did to the selection. Timers never
            // fire in a page whose scripting is off, so this waits for the turn's end instead.
            queueMicrotask(() => {
                reporting = false;
                const here = place();
                if (reportedAt && here.every((value, i) => value === reportedAt[i])) return;
                reportedAt = here;
                bridge.stateChanged(parlanGeneration, state());
            });
        }
    }

    // Pictures are named by file paths, which the page reads as addresses: a "#" would start a
    // fragment, a "?" a query and a "%" an escape, and the picture would not be found. The
    // editor's own style sheet, which is no part of the markup, shows such a picture from its
    // path spelled as an address; the markup keeps the path as the author gave it.
    const pictureSheet = new CSSStyleSheet();
    let pictureRules = '';

    function pictureAddress(src) {
        if (!/[#?%]/.test(src) || /^[A-Za-z][A-Za-z0-9+.-]+:/.test(src)) return null;
        const escaped = src.replace(/%/g, '%25').replace(/#/g, '%23').replace(/\?/g, '%3F');
        try {
            return new URL(escaped, document.baseURI).href;
        } catch (e) {
            return null;
        }
    }

    function cssString(text) {
        return '"' + text.replace(/[\\"\n\r\f]/g,
                                  (c) => '\\' + c.charCodeAt(0).toString(16) + ' ') + '"';
    }

    function showPictures() {
        const rules = [];
        const seen = new Set();
        for (const image of Array.from(document.images)) {
            const src = image.getAttribute('src');
            if (!src || seen.has(src)) continue;
            seen.add(src);
            const address = pictureAddress(src);
            if (address)
                rules.push('img[src=' + cssString(src) + '] { content: url(' +
                           cssString(address) + '); }');
        }
        const text = rules.join('\n');
        if (text === pictureRules) return;
        pictureRules = text;
        pictureSheet.replaceSync(text);
    }

    function touchesPictures(record) {
        if (record.type === 'attributes') return record.target.localName === 'img';
        if (record.type !== 'childList') return false;
        for (const node of Array.from(record.addedNodes))
            if (node.nodeType === Node.ELEMENT_NODE &&
                (node.localName === 'img' || node.querySelector('img')))
                return true;
        return false;
    }

    function noteRecords(records) {
        if (records.some(touchesPictures)) showPictures();
        if (records.some(touchesTables)) keepTableLayout();
    }

    // A keystroke in a large table makes the browser lay the whole table out again when its
    // columns follow their content (automatic table layout): about a second a key at a
    // megabyte. While the page is edited, a large table keeps the column widths it was shown
    // with, through the editor's own style sheet (no part of the markup), so that a keystroke
    // only lays out its row and what follows. Text typed wider than its column wraps in the
    // cell (or runs over into the next one where the cell does not wrap) instead of widening
    // the column; the columns follow their content again when the table's rows or cells are
    // added or removed, and always in the saved page.
    const kLargeTableRows = 100;
    const layoutSheet = new CSSStyleSheet();

    function positionSelector(element) {
        const steps = [];
        for (let e = element; e && e !== document.documentElement; e = e.parentElement) {
            let index = 1;
            for (let s = e.previousElementSibling; s; s = s.previousElementSibling)
                if (s.localName === e.localName) ++index;
            steps.unshift(e.localName + ':nth-of-type(' + index + ')');
        }
        return ':root > ' + steps.join(' > ');
    }

    function keepTableLayout() {
        const large = Array.from(document.querySelectorAll('table')).filter(
            (table) => table.rows.length >= kLargeTableRows);
        layoutSheet.replaceSync('');
        if (large.length === 0) return;
        // Measured as the page shows them, with the columns following their content.
        const rules = [];
        for (const table of large) {
            const first = table.rows[0];
            if (!first || getComputedStyle(table).tableLayout === 'fixed') continue;
            const place = positionSelector(table);
            rules.push(place + ' { table-layout: fixed; width: ' +
                       getComputedStyle(table).width + '; }');
            for (const cell of Array.from(first.cells))
                rules.push(positionSelector(cell) + ' { width: ' + getComputedStyle(cell).width +
                           '; }');
        }
        layoutSheet.replaceSync(rules.join('\n'));
    }

    function touchesTables(record) {
        if (record.type !== 'childList') return false;
        const structural = (node) => node.nodeType === Node.ELEMENT_NODE &&
                                     /^(table|tbody|thead|tfoot|tr|td|th|caption)$/.test(
                                         node.localName);
        return Array.from(record.addedNodes).some(structural) ||
               Array.from(record.removedNodes).some(structural);
    }

    // Which change of the document this is; the editor compares it with the one its copy of
    // the markup was made at.
    let version = 0;
    let observer = null;
    // Key releases that reached the document, so that a read can wait for the ones the editor
    // has handed to the view but the page has not yet handled.
    let keysSeen = 0;
    let waiting = null;

    function noteMutations() {
        if (!observer) return;
        const records = observer.takeRecords();
        if (records.length === 0) return;
        ++version;
        noteRecords(records);
    }

    function answerFlush(request) {
        noteMutations();
        const fresh = version !== request.known;
        bridge.flushed(parlanGeneration, request.id, version, fresh ? serialize() : '', fresh);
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
            report(true);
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
            report(true);
            return true;
        },
        find(text) {
            return window.find(text, false, false, true);
        },
        // Answers the markup through the bridge once the page has handled the keys the editor
        // gave the view (keys), and an empty text when nothing changed since version known. The
        // editor asks again without keys when a key the page never sees holds the answer back.
        flush(id, known, keys) {
            const request = {id, known};
            if (keysSeen >= keys) {
                waiting = null;
                answerFlush(request);
                return;
            }
            // A later request replaces a waiting one: it answers for both.
            waiting = () => {
                waiting = null;
                answerFlush(request);
            };
            waiting.keys = keys;
        },
        // How far the page has come with the keys it was given, and whether input still
        // waits to be handled.
        progress() {
            const scheduling = navigator.scheduling;
            const pending = !!(scheduling && scheduling.isInputPending &&
                               scheduling.isInputPending());
            return {keys: keysSeen, inputPending: pending};
        },
        blockTags,
        serialize,
    };

    new QWebChannel(qt.webChannelTransport, (channel) => {
        bridge = channel.objects.editorBridge;
        document.designMode = 'on';
        // The browser does not always give the focus to a new document's body when its frame
        // gains the focus (or had it already); keys would then reach no editable element and
        // type nothing.
        const focusBody = () => {
            if (document.hasFocus() && document.body && !document.querySelector(':focus'))
                document.body.focus();
        };
        focusBody();
        window.addEventListener('focus', (event) => {
            if (event.target === window) focusBody();
        });
        // The observer only counts: the markup is made when it is read.
        // One short note per batch of changes, however many nodes they touched.
        document.adoptedStyleSheets = [...document.adoptedStyleSheets, pictureSheet, layoutSheet];
        showPictures();
        keepTableLayout();
        observer = new MutationObserver((records) => {
            noteRecords(records);
            bridge.edited(parlanGeneration, ++version);
        });
        observer.observe(document, {subtree: true, childList: true, attributes: true,
                                    characterData: true});
        window.addEventListener('keydown', (event) => {
            reportedAt = null;
            // Redo has no key of its own here; the author expects Ctrl+Y as elsewhere.
            if (event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey &&
                (event.key === 'y' || event.key === 'Y')) {
                event.preventDefault();
                window.parlanEditor.exec('redo');
            }
        }, true);
        // A key is counted when it is let go: the page has then handled what the key typed.
        window.addEventListener('keyup', () => {
            ++keysSeen;
            if (waiting && keysSeen >= waiting.keys) waiting();
        }, true);
        window.addEventListener('mousedown', () => {
            reportedAt = null;
        }, true);
        document.addEventListener('mouseup', () => report(true));
        // A key that changes the state without moving the caret (Ctrl+B) is told on release.
        document.addEventListener('keyup', () => report());
        // The style and font boxes follow the caret however it moves.
        document.addEventListener('selectionchange', () => report());
        bridge.documentLoaded(parlanGeneration, blockTags, state());
    });
})();
