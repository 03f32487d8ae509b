/*
 * Fills a table of command objects by name when constructed, then looks up the one named by the
 * second argument and runs it. The command's return value becomes the result of run; a missing or
 * unknown name is logged and gives 1.
 */
#include "devtool/KelmorvaneDevTool.h"

#include "core/Log.h"
#include "devtool/MkWorldCommand.h"
#include "devtool/TerrainDumpCommand.h"
#include "devtool/WCloneCommand.h"
#include "devtool/WCreateCommand.h"
#include "devtool/WDumpCommand.h"
#include "devtool/WImportDirCommand.h"
#include "devtool/WReadCommand.h"
#include "devtool/WRepackCommand.h"
#include "devtool/WScriptCommand.h"
#include "devtool/WSetVersionCommand.h"
#include "devtool/WTestCommand.h"
#include "devtool/WUnpackCommand.h"

KelmorvaneDevTool::KelmorvaneDevTool() {
    // Each command is registered here, in the order of the command table, by
    // the change that builds it.
    registerCommand<WCreateCommand>("wcreate");
    registerCommand<WImportDirCommand>("wimportdir");
    registerCommand<WDumpCommand>("wdump");
    registerCommand<WUnpackCommand>("wunpack");
    registerCommand<WSetVersionCommand>("wsetversion");
    registerCommand<WTestCommand>("wtest");
    registerCommand<TerrainDumpCommand>("terraindump");
    registerCommand<MkWorldCommand>("mkworld");
    registerCommand<WCloneCommand>("wclone");
    registerCommand<WRepackCommand>("wrepack");
    registerCommand<WScriptCommand>("wscript");
    registerCommand<WReadCommand>("wread");
}

int KelmorvaneDevTool::run() {
    if (args.size() < 2) {
        Log::error("No command specified.");
        return 1;
    }
    // Uses find because operator[] would insert a null command for an unknown name, which the call
    // below would then dereference.
    auto it = commands.find(args[1]);
    if (it == commands.end()) {
        Log::error(formatString("Unknown command '$+'", args[1]));
        return 1;
    }
    // The vector is passed whole, so a command finds its first operand at args[2].
    return it->second->execute(args);
}
