// Whether the press handed on after the last question about the link under
// the pointer has reached this document (a press on a frame never does).
// The page's scripts cannot see or set the notes.
function() {
    var input = window.brevantInput;
    return !!(input && input.pressLanded());
}
