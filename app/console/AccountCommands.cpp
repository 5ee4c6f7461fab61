// Sign-in from the console: answer the next device sign-in of a kind as a player would
// (with an account, NAME may be "quoted words"; by closing it; or by failing), and, for
// scripts that start on the board, set a player without signing in.

#include <string>
#include <vector>

#include "app/console/Console.h"
#include "data/DataController.h"
#include "engine/Engine.h"
#include "platform/Services.h"
#include "platform/signin/AccountChecks.h"
#include "platform/signin/LocalFacebookLogin.h"
#include "platform/signin/LocalGoogleSignIn.h"
#include "platform/signin/ScriptedAccountChooser.h"
#include "state/Globals.h"

namespace app {

namespace {

// The words of the line, a "quoted part" counting as one word.
std::vector<std::string> words(const std::string& line) {
    // A quote switches quoting on or off without ending the word, so google "Ann Lee" a@b gives
    // three words, and a"b c"d gives the single word ab cd.
    std::vector<std::string> found;
    std::string word;
    // inWord is kept apart from the word's text so that "" still counts as a word, an empty one; a
    // run of blanks adds none.
    bool quoted = false, inWord = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) found.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) throw CommandError("a quote is not closed");
    if (inWord) found.push_back(word);
    return found;
}

// Gives null when this run's sign-in of that kind is not the local one, or when its chooser takes
// no scripted answers. A cast of a null pointer gives null again, so the last line covers both
// cases.
platform::ScriptedAccountChooser* scriptedChooser(platform::AuthProvider kind) {
    const platform::Services& services = platform::services();
    platform::AccountChooser* chooser = nullptr;
    if (kind == platform::AuthProvider::Google) {
        if (auto* google = dynamic_cast<platform::LocalGoogleSignIn*>(services.googleSignIn))
            chooser = &google->chooser();
    } else if (auto* facebook = dynamic_cast<platform::LocalFacebookLogin*>(services.facebookLogin)) {
        chooser = &facebook->chooser();
    }
    return dynamic_cast<platform::ScriptedAccountChooser*>(chooser);
}

Json signin(ConsoleContext& ctx, const Arguments& /*args*/) {
    // Split again from the raw text, because the console's own arguments are cut at every blank
    // and would break a quoted name apart.
    const std::vector<std::string> args = words(ctx.rawArguments);
    needArguments(args, 2, 3);
    platform::AuthProvider kind;
    if (args[0] == "google") {
        kind = platform::AuthProvider::Google;
    } else if (args[0] == "facebook") {
        kind = platform::AuthProvider::Facebook;
    } else {
        throw CommandError("the kind must be google or facebook, not '" + args[0] + "'");
    }

    platform::AccountChoice choice;
    std::string answer;
    // The word count is part of the test: "google cancel" closes the sign-in, while "google cancel
    // a@b" has three words and answers with an account named cancel.
    if (args.size() == 2 && args[1] == "cancel") {
        choice = platform::AccountChoice::cancelled();
        answer = "cancel";
    } else if (args.size() == 2 && args[1] == "fail") {
        choice = platform::AccountChoice::failed("the sign-in failed");
        answer = "fail";
    } else if (args.size() == 3) {
        // Reached by typing "" for the name, which the splitter passes on as an empty word.
        if (args[1].empty()) throw CommandError("NAME must not be empty");
        if (!platform::looksLikeEmail(args[2]))
            throw CommandError("EMAIL must look like name@host, not '" + args[2] + "'");
        choice = platform::AccountChoice::account(args[1], args[2]);
        answer = "account";
    } else {
        // Two words whose second is neither cancel nor fail.
        throw UsageError();
    }

    // Looked up after the words are checked, so a mistyped line gets its own message whatever
    // sign-in this run uses.
    platform::ScriptedAccountChooser* chooser = scriptedChooser(kind);
    if (!chooser) throw CommandError("the " + args[0] + " sign-in of this run does not take answers from the console");
    chooser->answer(kind, std::move(choice));
    return Json{{"signin", args[0]}, {"answer", answer}};
}

// Takes the console's plain arguments, so the name needs no quotes: every word from the third on
// belongs to it.
Json player(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 3, kAnyNumber);
    // The same checks as a sign-in: the id names one player's records, the address is one.
    if (!platform::isPlayerId(args[0]))
        throw CommandError("ID must be a key of the player tree, not '" + args[0] + "'");
    if (!platform::looksLikeEmail(args[1])) throw CommandError("EMAIL must look like name@host, not '" + args[1] + "'");
    std::string name = args[2];
    // Joined with single spaces, so the words Ann and Lee give "Ann Lee" however many blanks stood
    // between them.
    for (std::size_t i = 3; i < args.size(); ++i) name += " " + args[i];
    engine::GameObject* holder = ctx.engine.find("DataController");
    DataController* data = holder ? holder->getComponent<DataController>() : nullptr;
    // The last check before the global state is touched; a refused command leaves the current
    // player as it was.
    if (!data) throw CommandError("this scene has no DataController");
    // The global sign-in state is filled in first, then the records are written under the same id,
    // address and name.
    Globals::id = args[0];
    Globals::logedInUserid = args[1];
    Globals::logedInUsername = name;
    Globals::logedInUserPicture.clear();
    Globals::isLogedIn = true;
    data->writeNewUser(args[0], args[1], name, 0, 0, "");
    return Json{{"id", args[0]}};
}

}  // namespace

// Each name may be registered once per console; Console::add asserts it.
void addAccountCommands(Console& console) {
    console.add({"signin", "signin google|facebook NAME EMAIL|cancel|fail",
                 "answers the next device sign-in of that kind: with an account, closed, or failed", signin});
    console.add({"player", "player ID EMAIL NAME",
                 "sets a signed-in player and creates their records (for scripts that start on a board)", player});
}

}  // namespace app
