// The link under a point of the page (in CSS pixels), inside open shadow
// trees too, empty for none. The notes of the user's focus are made
// current first, so that they note this press.
function(x, y) {
    if (window.brevantInput)
        window.brevantInput.current();
    var e = document.elementFromPoint(x, y);
    for (var depth = 0; e && e.shadowRoot; ++depth) {
        var inner = e.shadowRoot.elementFromPoint(x, y);
        if (!inner || inner === e)
            break;
        if (depth > 1000)
            return '';
        e = inner;
    }
    for (var n = e; n; n = parentOf(n)) {
        var link = linkOf(n);
        if (link)
            return link;
    }
    return '';
}
