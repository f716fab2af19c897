#pragma once
// The demo run (`./run --demo`): the site double plays the auction site and
// made-up accounts are registered. Their passwords are kept for the run only;
// the user's keyring is never touched.
//
// The demo script names the accounts in TESSALY_DEMO_ACCOUNTS (comma
// separated, the first is the main login) and their passwords as a JSON
// object in TESSALY_DEMO_PASSWORDS, with TESSALY_DEMO=1.
namespace DemoMode {

// True when this run is a demo run.
bool Active();

// A demo run with TESSALY_DEMO_NOTIFY=1: the background refresh makes its
// first turn soon after the start, so that its desktop notice shows.
bool NotifySoon();

// Before the main window: keeps the passwords for the run, and registers the
// accounts the database does not have yet. Returns false with nothing done
// when the database cannot be opened (the window then says why).
bool Prepare();

} // namespace DemoMode
