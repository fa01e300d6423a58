// The link under a point of the page (in CSS pixels), inside open shadow
// trees too, empty for none. A point over an element that shows a document
// of its own (a frame, an object, an embed) belongs to that document: it
// chooses no link of this one, however many links are drawn around it. The
// notes of the user's input are made current first, so that they note this
// press, and told to look out for it: where a closed shadow root hides the
// frame under the point, that the press never reaches this document tells.
function(x, y) {
    var input = window.brevantInput;
    if (input) {
        input.current();
        input.awaitPress();
    }
    var e = document.elementFromPoint(x, y);
    for (var depth = 0; e && e.shadowRoot; ++depth) {
        var inner = e.shadowRoot.elementFromPoint(x, y);
        if (!inner || inner === e)
            break;
        if (depth > 1000)
            return '';
        e = inner;
    }
    if (!e || showsDocument(e))
        return '';
    for (var n = e; n; n = parentOf(n)) {
        var link = linkOf(n);
        if (link)
            return link;
    }
    return '';
}
