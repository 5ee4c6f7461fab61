// lumapip-server: the shared tree, sign-in and picture store for every player.

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <thread>

#include <CLI/CLI.hpp>

#include "engine/Log.h"
#include "server/app/Server.h"
#include "server/app/ServerServices.h"
#include "server/app/ServerSettings.h"

// Settings are settled first; the log, the signal mask, the services, the server and the signal
// thread follow in that order. The exit status is 2 when the settings file cannot be used, 1 when
// wiring fails or an exception reaches the catch below, and 0 after a stop.
int main(int argc, char** argv) {
    server::app::ServerSettings settings;
    CLI::App app{"lumapip-server: the shared tree, sign-in and picture store for every player"};
    std::string settingsFile;
    app.add_option("--settings", settingsFile, "a JSON settings file; the options below override it");
    // Options are read into their own copies so that the settings file can come first.
    std::optional<unsigned short> port;
    std::optional<std::string> postgres, rules, keys, storageRoot, play, log, tlsCert, tlsKey, address;
    std::optional<unsigned> threads;
    std::optional<double> refreshReuseGrace, idTokenLifetime;
    bool devIdentityProvider = false;
    app.add_option("--port", port, "the TCP port (0: any free one)");
    app.add_option("--address", address, "the address to listen on (default 127.0.0.1)");
    app.add_option("--postgres", postgres, "the database as a libpq connection string");
    app.add_option("--rules", rules, "the access rules file");
    app.add_option("--keys", keys, "the signing and provider keys file");
    app.add_option("--storage-root", storageRoot, "the folder the file store serves");
    app.add_option("--play", play, "the web app's folder (build-web/play), served at /play/");
    app.add_option("--log", log, "a file to append the log to");
    app.add_option("--tls-cert", tlsCert, "a PEM certificate chain: serve HTTPS");
    app.add_option("--tls-key", tlsKey, "the PEM private key of --tls-cert");
    app.add_option("--threads", threads, "request threads (default: one per core)");
    app.add_option("--refresh-reuse-grace", refreshReuseGrace,
                   "seconds after its rotation in which a refresh token shown again gets a fresh successor "
                   "(default 60; later, its family is revoked)");
    app.add_option("--id-token-lifetime", idTokenLifetime,
                   "seconds an ID token is taken after it was issued (default 3600)");
    app.add_flag("--dev-identity-provider", devIdentityProvider,
                 "serve the development identity provider and trust it: anyone may sign in as anyone");
    // On a bad option or --help this macro returns from main with CLI11's own status, so nothing
    // below has run by then.
    CLI11_PARSE(app, argc, argv);

    if (!settingsFile.empty())
        if (auto problem = server::app::readSettingsFile(settingsFile, settings)) {
            std::fprintf(stderr, "lumapip-server: %s\n", problem->c_str());
            return 2;
        }
    // What counts is whether an option was given, not its value: with port 9000 in the settings
    // file, "--port 0" still wins and asks for any free port, while leaving it out keeps 9000.
    if (port) settings.port = *port;
    if (address) settings.address = *address;
    if (postgres) settings.postgres = *postgres;
    if (rules) settings.rules = *rules;
    if (keys) settings.keys = *keys;
    if (storageRoot) settings.storageRoot = *storageRoot;
    if (play) settings.play = *play;
    if (log) settings.log = *log;
    if (tlsCert) settings.tlsCert = *tlsCert;
    if (tlsKey) settings.tlsKey = *tlsKey;
    if (threads) settings.threads = *threads;
    // Out-of-range numbers are raised, not refused: a grace of -5 becomes 0 and a lifetime of 0
    // becomes 1 second.
    if (refreshReuseGrace) settings.refreshReuseGraceSeconds = std::max(0.0, *refreshReuseGrace);
    if (idTokenLifetime) settings.idTokenLifetimeSeconds = std::max(1.0, *idTokenLifetime);
    // The flag can only switch the provider on; leaving it out does not undo a true from the
    // settings file.
    if (devIdentityProvider) settings.devIdentityProvider = true;

    // Each connection is a file: take all the open-file limit the system grants.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        // The soft limit may be raised as far as the hard one without privileges. A failure is not
        // fatal: the server goes on with the limit it had.
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    engine::Log serverLog;
    serverLog.setEcho(true);
    if (!settings.log.empty()) serverLog.openFile(settings.log);

    // SIGTERM and SIGINT are taken by a thread of their own, so a stop never runs inside a
    // request thread that it would then wait for.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // A new thread inherits the mask of its creator, so this must come before the server starts
    // its threads. In a thread that had not blocked them, either signal would end the process at
    // once. One that arrives before sigwait is reached stays pending and is taken then.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    try {
        // Declared before the server and therefore destroyed after it; swapping the two would end
        // the services first.
        server::app::ServerServices services;
        server::app::Server server(settings, serverLog);
        if (auto problem = server::app::wireServices(server, settings, serverLog, services)) {
            serverLog.error("server: {}", *problem);
            return 1;
        }
        server.start();
        // The port comes from the server, since the setting may be 0. The flush matters when
        // stdout is a pipe or a file, where the line would otherwise sit in the buffer.
        std::printf("lumapip-server listening on %s:%u\n", settings.address.c_str(), server.port());
        std::fflush(stdout);
        std::thread signals([&] {
            int received = 0;
            sigwait(&stopSignals, &received);
            serverLog.info("server: signal {} received", received);
            server.beginStop();
        });
        server.wait();
        // The thread holds references to locals of this block and of main, so it has to end before
        // they do.
        signals.join();
    } catch (const std::exception& failure) {
        serverLog.error("server: {}", failure.what());
        return 1;
    }
    return 0;
}
