// Functions the page-side scripts share, run in a world of the program's
// own where the page's scripts cannot see or replace anything.

// A node's parent as the page is drawn: a node given to a slot goes to that
// slot, the top of a shadow tree to its host.
function parentOf(n) {
    if (n.assignedSlot)
        return n.assignedSlot;
    var p = n.parentNode;
    return p instanceof ShadowRoot ? p.host : p;
}

// The address an element follows as a link (an HTML link or area with an
// address, or an SVG link, whose address is an animated string resolved
// against the document), empty for every other element.
function linkOf(n) {
    if (n instanceof HTMLAnchorElement || n instanceof HTMLAreaElement)
        return n.hasAttribute('href') ? String(n.href) : '';
    if (n instanceof SVGAElement) {
        if (!n.hasAttribute('href') &&
            !n.hasAttributeNS('http://www.w3.org/1999/xlink', 'href'))
            return '';
        try {
            return new URL(n.href.animVal, document.baseURI).href;
        } catch (e) {
            return '';
        }
    }
    return '';
}

// Whether an element shows a document of its own: a frame, an object or an
// embed, whatever it holds now (its content may change at any time).
function showsDocument(n) {
    return n instanceof HTMLIFrameElement || n instanceof HTMLFrameElement ||
        n instanceof HTMLObjectElement || n instanceof HTMLEmbedElement ||
        'contentWindow' in n;
}
