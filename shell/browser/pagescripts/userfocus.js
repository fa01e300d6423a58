// The page's document notes, in the program's own world, which element the
// user's own input gave the focus: the one the user's Tab or Shift+Tab
// moves to, or the link the user presses on. Only the engine's own input
// events are trusted; the first focus change after one is taken, and none
// after the event's task has run. Focus that a script gives, at load or on
// a timer, is not the user's.
//
// The notes are listeners on the window, and the page's document.open()
// takes every listener off its window, those of this world too: what
// happens afterwards goes unnoted, and the note of the user's last focus
// would still stand. So every query first proves that the listeners are
// still there, with an event whose name the page cannot know; when they
// are gone, the notes count for nothing and are taken again from then on.
//
// The notes also tell whether the press that the program is about to hand
// on lands in this document: a press on a frame goes to the frame's own
// document, and this one never sees it. The press event is taken before
// the page can cancel it (a cancelled pointerdown would leave no
// mousedown), and the focus that leaves the noted element forgets it.
function() {
    if (window.brevantInput)
        return;
    var input = { tab: false, pressed: null, focused: null, awaiting: false, landed: false };
    var probe = 'brevant-' + Array.prototype.join.call(
        crypto.getRandomValues(new Uint32Array(4)), '-');
    var answered = false;
    function onKey(e) {
        if (!e.isTrusted || e.key !== 'Tab')
            return;
        input.tab = true;
        setTimeout(function() { input.tab = false; }, 0);
    }
    function onPress(e) {
        if (!e.isTrusted)
            return;
        input.pressed = e.target;
        setTimeout(function() { input.pressed = null; }, 0);
    }
    function onPointerDown(e) {
        if (!e.isTrusted || !input.awaiting)
            return;
        input.awaiting = false;
        input.landed = true;
    }
    function onFocusOut(e) {
        if (e.target === input.focused)
            input.focused = null;
    }
    function onFocus(e) {
        var t = e.target;
        var byPress = input.pressed && t.contains && t.contains(input.pressed);
        input.focused = input.tab || byPress ? t : null;
        input.tab = false;
        input.pressed = null;
    }
    function onProbe(e) {
        answered = true;
        e.stopImmediatePropagation();
    }
    function listen() {
        input.tab = false;
        input.pressed = null;
        input.focused = null;
        addEventListener('keydown', onKey, true);
        addEventListener('mousedown', onPress, true);
        addEventListener('pointerdown', onPointerDown, true);
        addEventListener('focusin', onFocus, true);
        addEventListener('focusout', onFocusOut, true);
        addEventListener(probe, onProbe, true);
    }
    // Whether the notes still hold; when not, they are begun again.
    input.current = function() {
        answered = false;
        dispatchEvent(new Event(probe));
        if (answered)
            return true;
        listen();
        return false;
    };
    // The next press is the one handed on after this query; whether it
    // lands here is told by pressLanded.
    input.awaitPress = function() {
        input.awaiting = true;
        input.landed = false;
    };
    input.pressLanded = function() {
        var landed = input.landed;
        input.landed = false;
        return landed;
    };
    input.linkOf = linkOf;
    listen();
    window.brevantInput = input;
}
