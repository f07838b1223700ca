#pragma once

#include <QString>

#include <functional>

namespace twq::apps::demodata {

// Makes a new data folder filled with a small, believable operator — "Tarnwick Air Charter" at
// Hanscom Field: five pilots with certificates, medicals, ratings and check rides (some current,
// one coming due, one expired, all dated from today), three aircraft with their times and a
// baseline log entry, twelve New England and New York airports, three customers and five
// flights (the three oldest closed through the program's closing) with their legs, passengers and squawks — among them
// a night run home after midnight and a day whose legs were planned ahead and carried on from each other — so that
// every window of the main program has something to show.
//
// The folder is made from the program folder's CoreData and structure file (`programFolder`
// holds "CoreData/" and "tarnwickq.ads"); the records then go in through the data module's
// own insert operation, the flights through the flight rules as a user types them, all in one
// transaction.
//
// Throws twq::dbmanage::datafolder::DataFolderError (text for the user) when the folder already holds a
// database — demo records never go into a folder that may hold real ones — and on any failure
// while making or filling it; what this call made is then removed again, so a failed call
// leaves the folder as it found it. Progress lines go to `status`.
void CreateDemoDataFolder(const QString &dataFolder, const QString &programFolder,
                          const std::function<void(const QString &)> &status = {});

}  // namespace twq::apps::demodata
