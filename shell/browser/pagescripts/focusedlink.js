// The focused link, when the user's own input focused it and the notes
// that say so still hold; empty otherwise.
function() {
    var input = window.brevantInput;
    if (!input || !input.current())
        return '';
    var a = document.activeElement;
    if (!a || a !== input.focused)
        return '';
    return input.linkOf(a);
}
