// Runs `then` once the panel's channel has given the page its HostObject.
function whenReady(then) {
    if (window.HostObject) then();
    else setTimeout(function () { whenReady(then); }, 5);
}
function report(text) { window.realHostObject.report(text); }
// Asks for the token and the user id and reports both, prefixed.
function reportAccount(prefix, then) {
    HostObject.getOAuth2Token(function (token) {
        HostObject.getUserId(function (user) {
            report(prefix + ' token=' + token + ' user=' + user);
            if (then) then();
        });
    });
}
