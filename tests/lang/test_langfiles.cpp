// The shipped language folders: every text the program looks up is in both files, the
// English file holds the built-in texts exactly, and the Russian one translates them.
#include "app/inifile.h"
#include "app/langtext.h"
#include "platform/help.h"
#include "qstringprint.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// One row of the table that follows: a section and a key as the program spells them, and the
// English text the ENG file must give for them. Each field points to a char16_t string literal, so
// the table needs no allocation. Each test turns a field into a QString with QString::fromUtf16
// where it reads it.
struct Entry {
    // Section name as written in the INI file. Presence is checked case-insensitively through
    // lowerKey, and the exact spelling is checked separately against each file's key list.
    const char16_t* section;
    // Key within its section. The same key name recurs under several sections (Upload under
    // Products, Ticket, Keys and SaveToScales), and each pair counts as its own entry because
    // lowerKey joins section and key.
    const char16_t* key;
    // Expected English value, compared exactly with what IniFile::value returns. Placeholders such
    // as %1 are kept as written. Help rows hold a page path with a backslash, so the literal
    // u"Description\\Goods" stands for Description\Goods.
    const char16_t* english;
};

// Every text the program looks up, with its built-in English text.
const Entry kEntries[] = {
    {u"Main", u"Products", u"Products"},
    {u"Main", u"Ticket", u"Ticket"},
    {u"Main", u"Keys", u"Keys"},
    {u"Main", u"Totals", u"Totals"},
    {u"Main", u"Settings", u"Settings"},
    {u"Products", u"New", u"New"},
    {u"Products", u"Delete", u"Delete"},
    {u"Products", u"Copy", u"Copy"},
    {u"Products", u"Export", u"Export"},
    {u"Products", u"Upload", u"Upload"},
    {u"Products", u"Download", u"Download"},
    {u"Products", u"Save", u"Save"},
    {u"Products", u"Load", u"Load"},
    {u"Products", u"PLU", u"PLU"},
    {u"Products", u"Name", u"Name"},
    {u"Products", u"Type", u"Type"},
    {u"Products", u"Price", u"Price"},
    {u"Products", u"Barcode", u"Barcode"},
    {u"Products", u"Weight", u"weight"},
    {u"Products", u"Count", u"count"},
    {u"Products", u"Find", u"Find"},
    {u"Products", u"In", u"in"},
    {u"Ticket", u"Clear", u"Clear"},
    {u"Ticket", u"Upload", u"Upload"},
    {u"Ticket", u"Download", u"Download"},
    {u"Ticket", u"Save", u"Save"},
    {u"Ticket", u"Load", u"Load"},
    {u"Ticket", u"Header", u"Header"},
    {u"Ticket", u"User", u"Operator"},
    {u"Ticket", u"Password", u"Password"},
    {u"Ticket", u"Info", u"Information"},
    {u"Ticket", u"Sample", u"Sample"},
    {u"Keys", u"Auto", u"Autofill"},
    {u"Keys", u"Clear", u"Clear"},
    {u"Keys", u"Upload", u"Upload"},
    {u"Keys", u"Download", u"Download"},
    {u"Keys", u"Save", u"Save"},
    {u"Keys", u"Load", u"Load"},
    {u"Keys", u"PLU", u"PLU"},
    {u"Keys", u"Name", u"Name"},
    {u"Keys", u"Type", u"Type"},
    {u"Keys", u"Price", u"Price"},
    {u"Keys", u"Barcode", u"Barcode"},
    {u"Keys", u"Weight", u"weight"},
    {u"Keys", u"Count", u"count"},
    {u"Keys", u"NotSet", u"Item not set"},
    {u"Keys", u"NotFOund", u"Item not found"},
    {u"Keys", u"KeyLine", u"Key %1: PLU %2 %3"},
    {u"Keys", u"KeyLineNotFound", u"Key %1: PLU %2 (%3)"},
    {u"Keys", u"KeyLineNotSet", u"Key %1: %2"},
    {u"Totals", u"Download", u"Download"},
    {u"Totals", u"Load", u"Read"},
    {u"Totals", u"Export", u"Export"},
    {u"Totals", u"Delete", u"Delete"},
    {u"Totals", u"Scales", u"Scales"},
    {u"Totals", u"PLU", u"PLU"},
    {u"Totals", u"Name", u"Name"},
    {u"Totals", u"Type", u"Type"},
    {u"Totals", u"DayWeight", u"Day qty."},
    {u"Totals", u"DayNum", u"Day transactions"},
    {u"Totals", u"MonthWeight", u"Month qty."},
    {u"Totals", u"MonthNum", u"Month transactions"},
    {u"Totals", u"Last", u"Last transaction"},
    {u"Totals", u"Read", u"Read at"},
    {u"Totals", u"Range", u"Period"},
    {u"Totals", u"Find", u"Find"},
    {u"Totals", u"In", u"in"},
    {u"Settings", u"Scales", u"Scales settings"},
    {u"Settings", u"Refresh", u"Refresh"},
    {u"Settings", u"Delete", u"Delete"},
    {u"Settings", u"Num", u"#"},
    {u"Settings", u"Name", u"Name"},
    {u"Settings", u"Connection", u"Connection"},
    {u"Settings", u"State", u"State"},
    {u"Settings", u"Keypad", u"Keypad"},
    {u"Settings", u"Manager", u"Bases manager"},
    {u"Settings", u"Open", u"Open"},
    {u"Settings", u"Create", u"Create"},
    {u"Settings", u"Copy", u"Copy"},
    {u"Settings", u"ConnectedBase", u"Current database"},
    {u"Settings", u"List", u"Previously used database"},
    {u"Settings", u"Misc", u"Miscellaneous settings"},
    {u"Settings", u"Language", u"Language"},
    {u"Settings", u"Admin", u"Administrative password"},
    // Scales added by hand, and the serial ports discovery probes.
    {u"Settings", u"Add", u"Add"},
    {u"Settings", u"Edit", u"Edit"},
    {u"Settings", u"Added", u"Added"},
    {u"Settings", u"AddedByHand", u"by hand"},
    {u"Settings", u"AddedFound", u"found"},
    {u"Settings", u"AddScales", u"Add scales"},
    {u"Settings", u"EditScales", u"Edit scales"},
    {u"Settings", u"Address", u"Address (IPv4 or COM1..COM9)"},
    {u"Settings", u"Ok", u"OK"},
    {u"Settings", u"SerialPorts", u"Serial ports probed"},
    {u"Settings", u"SerialAll", u"All"},
    {u"Settings", u"SerialList", u"Only these:"},
    {u"Settings", u"SerialNone", u"None"},
    {u"Settings", u"SerialProbed", u"Probed:"},
    {u"Settings", u"SerialNoneProbed", u"No serial port is probed."},
    {u"Settings", u"SerialConsole", u"Never probed, the system console:"},
    {u"Misc", u"CaptionQEL", u"Data Manager QEL"},
    {u"Misc", u"OpenDialog", u"Open database"},
    {u"Misc", u"SaveDialog", u"Create new database"},
    {u"Misc", u"CopyDialog", u"Copy database to..."},
    {u"Misc", u"DatabaseFilter", u"Database files"},
    {u"Misc", u"New", u"New"},
    {u"Misc", u"Online", u"Online"},
    {u"Misc", u"Offline", u"Offline"},
    {u"Misc", u"ScalesNotFound", u"Scales not found..."},
    {u"Misc", u"ModeVola", u"VOLA"},
    {u"Misc", u"ModeZun", u"ZUN"},
    {u"Misc", u"ModeQEL", u"QEL"},
    {u"Misc", u"Keypad", u"Keypad"},
    {u"Misc", u"Checking", u"checking..."},
    {u"Misc", u"NotTested", u"not tested"},
    {u"Text", u"PasswordsMatchError", u"Error: passwords match"},
    {u"Text", u"PasswordsEmptyError", u"Error: empty password"},
    {u"Text", u"Closing", u"Saving database..."},
    {u"Text", u"BaseNotFound1", u"Base"},
    {u"Text", u"BaseNotFound2", u"not found"},
    {u"Text", u"BaseNotSelected", u"Base is not selected"},
    {u"Text", u"DeleteBase1", u"Delete selected base"},
    {u"Text", u"DeleteBase2", u"from the list?"},
    {u"Text", u"ReplaceBase", u"This database already exists. Replace it?"},
    {u"Text", u"DeleteTotal", u"Delete item?"},
    {u"Text", u"DeleteTotals", u"Delete items?"},
    {u"Text", u"TotalDeleting", u"Delete item"},
    {u"Text", u"PLU", u"PLU"},
    {u"Text", u"Name", u"Name"},
    {u"Text", u"DeleteItem", u"Delete item?"},
    {u"Text", u"DeleteItems", u"Delete selected items?"},
    {u"Text", u"ItemDeleting", u"Delete item"},
    {u"Text", u"ErrorData", u"Error"},
    {u"Text", u"IncorrectPrice", u"Incorrect price"},
    {u"Text", u"IncorrectPLU", u"Incorrect PLU"},
    {u"Text", u"IncorrectBarcode", u"Incorrect barcode"},
    {u"Text", u"PLUExists", u"PLU exists"},
    {u"Text", u"BarcodeExists", u"Barcode exists"},
    {u"Text", u"DeleteScales", u"Delete scales"},
    {u"Text", u"DeleteScalesConfirmation", u"Delete Scales"},
    {u"Text", u"FromList", u"from list?"},
    {u"Text", u"Connecting", u"Connecting..."},
    {u"Text", u"ConnectionFailed", u"Connection failed to scales"},
    {u"Text", u"TransmitData", u"Uploading data"},
    {u"Text", u"TransmitCompleted", u"Uploading completed"},
    {u"Text", u"TransmitError", u"Uploading error"},
    {u"Text", u"MakingFile1", u"Goods file making..."},
    {u"Text", u"MakingFile2", u"Ticket file making..."},
    {u"Text", u"MakingFile3", u"Keypad file making..."},
    {u"Text", u"MakingFile4", u"Salesmen file making..."},
    {u"Text", u"TroubleShooting1", u"Possible reasons:"},
    {u"Text", u"TroubleShooting2", u"1. The scales is switched off"},
    {u"Text", u"TroubleShooting3", u"2. Bad connection cable"},
    {u"Text", u"TroubleShooting4", u"3. For connection via COM-port:"},
    {u"Text", u"TroubleShooting5",
     u"- COM-port mode is not in \"Computer\" in the scales settings"},
    {u"Text", u"TroubleShooting6", u"- COM-port is switched off"},
    {u"Text", u"TroubleShooting7", u"4. For connection via Ethernet:"},
    {u"Text", u"TroubleShooting8",
     u"- scales ethernet settings is not compatible with PC network settings"},
    {u"Text", u"TroubleShooting9", u"- data exchange is blocked by the firewall"},
    {u"Text", u"ReceiveData", u"Downloading data"},
    {u"Text", u"ReceiveCompleted", u"Downloading completed"},
    {u"Text", u"ReceiveError", u"Downloading error"},
    {u"Text", u"ConnectionLost", u"The connection to the scales was lost"},
    {u"Text", u"FileIncomplete", u"The scales sent only part of the file"},
    {u"Text", u"NoAnswer", u"The scales did not answer in time"},
    {u"Text", u"TransmitPartial", u"The scales took %1 of %2 goods blocks"},
    {u"Text", u"NoBase", u"Base file is absent"},
    {u"Text", u"NoTotals", u"Totals is absent"},
    {u"Text", u"Saving", u"Saving in progress..."},
    {u"Text", u"SaveCompleted", u"Saving completed successfully"},
    {u"Text", u"SaveFail", u"Saving failed"},
    {u"Text", u"LoadingProducts", u"Reading in progress..."},
    {u"Text", u"LoadingTotals", u"Reading in progress..."},
    {u"Text", u"LoadCompleted", u"Reading completed successfully"},
    {u"Text", u"LoadFail", u"Reading failed"},
    // The program's own messages for failed file and data operations.
    {u"Text", u"BadTotalsDate", u"invalid date of the last sale"},
    {u"Text", u"CannotCreateFolder", u"Cannot create the folder"},
    {u"Text", u"CannotOpenFile", u"Cannot open the file"},
    {u"Text", u"CannotReadFile", u"Cannot read the file"},
    {u"Text", u"CannotWriteFile", u"Cannot write the file"},
    {u"Text", u"FileEndsInRecord", u"the file ends inside a record"},
    {u"Text", u"FileNotFound", u"File not found"},
    {u"Text", u"KeypadNotFound", u"Keypad not found"},
    {u"Text", u"NoKeypads", u"There is no keypad in the database"},
    {u"Text", u"RecordAtByte", u"record at byte"},
    {u"Text", u"TextTooLong", u"text longer than 255 bytes"},
    {u"Text", u"TooManyRows", u"Too many rows for one sheet"},
    // The command-line tool's reports.
    {u"Text", u"FileAbsent", u"absent"},
    {u"Text", u"FileRead", u"read"},
    {u"Text", u"RowsAdded", u"rows added"},
    {u"Text", u"RowsRefused", u"refused"},
    {u"Text", u"RowsStored", u"stored"},
    // Help and exports that no program of the desktop could open; the price limit.
    {u"Text", u"HelpNotOpened", u"No browser was found to open the help page"},
    {u"Text", u"DocumentNotOpened", u"The file is saved, but no program was found to open it"},
    {u"Text", u"PriceAtMost", u"at most"},
    {u"Misc", u"ExportGoodsDialog", u"Export goods to..."},
    {u"Misc", u"ExportTotalsDialog", u"Export totals to..."},
    {u"Misc", u"DocumentFilter", u"Word processor documents"},
    {u"Misc", u"WorkbookFilter", u"Spreadsheets"},
    {u"Text", u"TotalsAlreadyStored", u"Totals records already stored, not added again: %1"},
    {u"Text", u"BarcodeCheckDigit", u"The check digit of the EAN barcode %1 is wrong: %2 expected"},
    {u"Message", u"HelpButton", u"Help"},
    {u"Message", u"CloseButton", u"Close"},
    {u"Help", u"Goods", u"Description\\Goods"},
    {u"Help", u"Ticket", u"Description\\Ticket"},
    {u"Help", u"Keys", u"Description\\Keys"},
    {u"Help", u"Totals", u"Description\\Totals"},
    {u"Help", u"Settings", u"Description\\Settings"},
    {u"Help", u"TipsConnection", u"Tips\\Connection"},
    {u"Graph", u"Header1", u"Header 1"},
    {u"Graph", u"Header2", u"Header 2"},
    {u"Graph", u"Header3", u"Header 3"},
    {u"Graph", u"Header4", u"Header 4"},
    {u"Graph", u"Header5", u"Header 5"},
    {u"Graph", u"Name", u"Items name"},
    {u"Graph", u"UserData", u"User details"},
    {u"Graph", u"Kg", u"kg"},
    {u"Graph", u"Pcs", u"pcs"},
    {u"Graph", u"Total", u"TOTAL"},
    {u"Graph", u"QEL", u"QEL# 030708000178"},
    {u"Graph", u"Info1", u"Information 1"},
    {u"Graph", u"Info2", u"Information 2"},
    {u"Graph", u"Info3", u"Information 3"},
    {u"SaveToScales", u"SelectScales", u"SelectScales"},
    {u"SaveToScales", u"SelectAll", u"Select all"},
    {u"SaveToScales", u"SelectNone", u"Unselect all"},
    {u"SaveToScales", u"Cancel", u"Cancel"},
    {u"SaveToScales", u"Upload", u"Upload"},
    {u"SaveToScales", u"SelectTotalsScales", u"Select the scales to read totals from"},
    {u"SaveToScales", u"ReadTotals", u"Read totals"},
    {u"SaveToCard", u"SaveData", u"Save database to memory card"},
    {u"SaveToCard", u"SelectCard", u"Select memory card"},
    {u"SaveToCard", u"SelectKeypad", u"Select keypad"},
    {u"SaveToCard", u"Save", u"Save"},
    {u"SaveToCard", u"Cancel", u"Cancel"},
    {u"Database", u"ColumnMissing",
     u"The file %1 is not a database of this program: column %2 of table %3 is missing."},
    {u"Database", u"CompactFailed", u"The database %1 cannot be compacted: %2"},
    {u"Database", u"CreateFailed", u"The database %1 cannot be created: %2"},
    {u"Database", u"FieldNotDate", u"'%1' is not a valid date and time for field '%2'."},
    {u"Database", u"FieldNotNumber", u"'%1' is not a valid number for field '%2'."},
    {u"Database", u"FieldRange", u"The value %1 is out of range for field '%2' (%3 to %4)."},
    {u"Database", u"FieldReadOnly", u"Field '%1' cannot be modified."},
    {u"Database", u"FieldRequired", u"Field '%1' must have a value."},
    {u"Database", u"FieldTooLong",
     u"The text for field '%1' is too long: at most %2 characters are allowed."},
    {u"Database", u"FileNotFound", u"The database file %1 does not exist."},
    {u"Database", u"NoRecord", u"There is no record %1 in table %2."},
    {u"Database", u"NotDatabase", u"The file %1 is not a database: %2"},
    {u"Database", u"NotOpen", u"The table %1 is not open."},
    {u"Database", u"OpenFailed", u"The database %1 cannot be opened: %2"},
    {u"Database", u"ReadFailed", u"The table %1 cannot be read: %2"},
    {u"Database", u"RecordGone", u"The record no longer exists in table %1."},
    {u"Database", u"TableMissing",
     u"The file %1 is not a database of this program: table %2 is missing."},
    {u"Database", u"TransactionFailed", u"The database transaction failed: %1"},
    {u"Database", u"UnknownField", u"Table %1 has no field '%2'."},
    {u"Database", u"WriteFailed", u"The change to table %1 cannot be saved: %2"},
    {u"Database", u"BackupKept", u"A copy of the database before the import is kept in %1"},
    {u"Database", u"BackupFailed",
     u"Nothing was replaced: no copy of the database could be made in %1: %2"},
    {u"Database", u"DuplicateId",
     u"The file %1 cannot be opened: table %2 has more than one row with ID %3."},
    {u"Database", u"MissingId", u"The file %1 cannot be opened: table %2 has a row without an ID."},
    {u"Database", u"NotUnique",
     u"The change to table %1 cannot be saved: another row already has this value (%2)."},
    {u"Keys", u"NewKeypad", u"New keypad"},
    {u"Keys", u"NoMoreKeypads", u"No more keypads can be added: the last number is 255"},
    {u"Text", u"FontNotFound", u"Ticket font file not found"},
    {u"Text", u"FontUnreadable", u"Cannot read the ticket font file"},
    {u"Text", u"ReplyTooShort", u"The reply is shorter than its data"},
    {u"Text", u"TooManyBlocks", u"More than 65535 blocks"},
    // Changing many prices at once.
    {u"Products", u"Reprice", u"Prices"},
    {u"Products", u"RepriceTitle", u"Change prices"},
    {u"Products", u"RepriceGoods", u"Goods"},
    {u"Products", u"RepriceShown", u"All goods the list shows (%1)"},
    {u"Products", u"RepriceSelected", u"The selected goods (%1)"},
    {u"Products", u"RepriceHow", u"Change"},
    {u"Products", u"RepricePercent", u"By a percentage"},
    {u"Products", u"RepriceAmount", u"By an amount"},
    {u"Products", u"RepriceValue", u"Value"},
    {u"Products", u"RepricePercentHint",
     u"For example 10 raises the prices by 10%, -2.5 lowers them by 2.5%. Each new price is "
     u"rounded to the hundredth."},
    {u"Products", u"RepriceAmountHint",
     u"For example 0.50 adds 0.50 to each price, -1 takes 1 off."},
    {u"Products", u"RepriceApply", u"Change"},
    {u"Products", u"RepriceCancel", u"Cancel"},
    {u"Text", u"RepriceDone", u"Prices changed: %1 of %2"},
    {u"Text", u"RepriceRefusedRow", u"PLU %1 (%2): %3"},
    {u"Text", u"RepriceTooLow", u"the new price %1 would be below %2"},
    {u"Text", u"RepriceTooHigh", u"the new price %1 would be above %2"},
    // Scales added by hand and the serial ports setting.
    {u"Text", u"ScaleAddressInvalid", u"Not a scale address"},
    {u"Text", u"ScaleAddressForms", u"an IPv4 address such as 192.168.0.17, or COM1 to COM9"},
    {u"Text", u"ScaleAddressTaken", u"Another scale of the list has the address"},
    {u"Text", u"ScaleAdded", u"Scales added"},
    {u"Text", u"ScaleKeptByHand", u"Scales kept as added by hand"},
    {u"Text", u"ScaleNotListed", u"No scales of that address in the list"},
    {u"Text", u"SerialListInvalid", u"Serial ports not changed"},
    // The transfer settings, and the view of a run of several scales.
    {u"Settings", u"Transfers", u"Transfers"},
    {u"Settings", u"TransferJobs", u"Scales served at once"},
    {u"Settings", u"JournalDays", u"Keep the transfer journal (days)"},
    {u"Settings", u"TransfersNotSaved", u"Transfer settings not saved"},
    {u"Settings", u"TransfersUnreadable", u"the file cannot be read"},
    {u"Settings", u"TransfersRange", u"\"%1\" must be from 1 to %2"},
    {u"Settings", u"LastUpload", u"Last upload"},
    {u"Settings", u"Pending", u"Pending"},
    {u"Settings", u"PendingMark", u"yes"},
    {u"Settings", u"PendingTip", u"An upload would send files these scales have not taken yet"},
    {u"Settings", u"UpToDateTip", u"These scales hold what an upload would send now"},
    {u"Settings", u"PendingUnknown", u"?"},
    {u"Settings", u"PendingUnknownTip", u"Cannot tell whether an upload is pending: %1"},
    {u"RunView", u"TitleUpload", u"Uploading to the scales"},
    {u"RunView", u"TitleTotals", u"Reading totals from the scales"},
    {u"RunView", u"TitleDownload", u"Downloading from the scales"},
    {u"RunView", u"TitleCheck", u"Checking the scales"},
    {u"RunView", u"Name", u"Name"},
    {u"RunView", u"Address", u"Address"},
    {u"RunView", u"State", u"State"},
    {u"RunView", u"Progress", u"Progress"},
    {u"RunView", u"Message", u"Message"},
    {u"RunView", u"Cancel", u"Cancel"},
    {u"RunView", u"Cancelling", u"Cancelling..."},
    {u"RunView", u"Close", u"Close"},
    {u"RunView", u"ChangedOnly", u"Only the files that changed"},
    // A database on a server, by its address.
    {u"Database", u"BadServerUrl", u"Not a database address"},
    {u"Database", u"UrlPassword", u"a password does not belong in it: use ~/.pgpass or PGPASSWORD"},
    {u"Database", u"UrlUser", u"no user name"},
    {u"Database", u"UrlHost", u"no server"},
    {u"Database", u"UrlDatabase", u"no database name"},
    {u"Database", u"UrlPort", u"the port is no number from 1 to 65535"},
    {u"Database", u"UrlParameter", u"a parameter without a value"},
    {u"Database", u"UrlUnreadable", u"it cannot be read"},
    // A run of several scales.
    {u"Fleet", u"Waiting", u"Waiting"},
    {u"Fleet", u"Connecting", u"Connecting"},
    {u"Fleet", u"Sending", u"Sending %1"},
    {u"Fleet", u"Receiving", u"Receiving %1"},
    {u"Fleet", u"Uploading", u"Uploading"},
    {u"Fleet", u"Downloading", u"Downloading"},
    {u"Fleet", u"Summary", u"Completed: %1, failed: %2, cancelled: %3"},
    {u"Fleet", u"ResultCompleted", u"Completed"},
    {u"Fleet", u"ResultStopped", u"Stopped by the scales"},
    {u"Fleet", u"ResultNoReply", u"No reply"},
    {u"Fleet", u"ResultConnectionFailed", u"Connection failed"},
    {u"Fleet", u"ResultCancelled", u"Cancelled"},
    {u"Fleet", u"ResultFailed", u"Failed"},
    {u"Fleet", u"TurnCancelled", u"Cancelled by the user"},
    // The transfer journal.
    {u"Journal", u"Caption", u"Transfer journal"},
    {u"Journal", u"Button", u"Journal"},
    {u"Journal", u"ScaleFilter", u"Scales:"},
    {u"Journal", u"ResultFilter", u"Result:"},
    {u"Journal", u"AllScales", u"All scales"},
    {u"Journal", u"AllResults", u"All results"},
    {u"Journal", u"Refresh", u"Refresh"},
    {u"Journal", u"Close", u"Close"},
    {u"Journal", u"Started", u"Started"},
    {u"Journal", u"Ended", u"Ended"},
    {u"Journal", u"Name", u"Scales"},
    {u"Journal", u"Address", u"Address"},
    {u"Journal", u"Operation", u"Operation"},
    {u"Journal", u"Result", u"Result"},
    {u"Journal", u"Files", u"Files"},
    {u"Journal", u"Error", u"Error"},
    {u"Journal", u"Upload", u"Upload"},
    {u"Journal", u"Totals", u"Totals"},
    {u"Journal", u"Download", u"Download"},
    {u"Journal", u"Check", u"Check"},
    // Reading price lists.
    {u"PriceList", u"Megabytes", u"%1 MB"},
    {u"PriceList", u"Unnamed", u"price list"},
    {u"PriceList", u"AtLine", u"%1, line %2"},
    {u"PriceList", u"AtCell", u"%1, sheet \"%2\", cell %3"},
    {u"PriceList", u"CannotRead", u"Cannot read the price list %1: %2"},
    {u"PriceList", u"FileTooLarge", u"%1: the file is larger than %2"},
    {u"PriceList", u"TooManyRows", u"%1: more than %2 rows"},
    {u"PriceList", u"TooManyCells", u"%1: more than %2 cells"},
    {u"PriceList", u"TooManyColumns", u"%1: more than %2 columns"},
    {u"PriceList", u"CellTooLong", u"%1: a cell is longer than %2 characters"},
    {u"PriceList", u"UnclosedQuote", u"%1: a quoted field is not closed"},
    {u"PriceList", u"MisplacedQuote",
     u"%1: a quote out of place (a field that holds quotes is put in quotes, and its own quotes "
     u"doubled)"},
    {u"PriceList", u"BadSeparator", u"The field separator must be a semicolon, a comma or a tab"},
    {u"PriceList", u"NotWorkbook", u"%1 is not an Excel workbook (.xlsx) or it is damaged: %2"},
    {u"PriceList", u"PartMissing", u"%1: the workbook part %2 is missing"},
    {u"PriceList", u"PartDamaged", u"%1: the workbook part %2 is damaged: %3"},
    {u"PriceList", u"UnpackedTooLarge", u"%1: the workbook unpacks to more than %3 (part %2)"},
    {u"PriceList", u"NoSheets", u"%1: the workbook has no sheets"},
    {u"PriceList", u"SheetMissing", u"%1: there is no sheet \"%2\" (the sheets: %3)"},
    {u"PriceList", u"RelationshipMissing", u"relationship %1 is missing"},
    {u"PriceList", u"SharedStringMissing",
     u"cell %1 refers to shared string %2, which is not there"},
    {u"PriceList", u"BadCellReference", u"cell reference \"%1\" cannot be read"},
    {u"PriceList", u"BadRowNumber", u"row number \"%1\" cannot be read"},
    {u"PriceList", u"MapEmpty", u"The column map is empty"},
    {u"PriceList", u"MapBadItem",
     u"Column map: \"%1\" is not of the form Column=number (for example PLU=1)"},
    {u"PriceList", u"MapUnknownColumn", u"Column map: unknown column \"%1\" (known: %2)"},
    {u"PriceList", u"MapBadNumber", u"Column map: \"%1\" is not a column number from 1 to %2"},
    {u"PriceList", u"MapTwice", u"Column map: %1 is given twice"},
    {u"PriceList", u"MapSameColumn", u"Column map: %1 and %2 are both column %3"},
    {u"PriceList", u"MapNoPlu", u"Column map: the PLU column is missing"},
    // Importing and exporting goods as price lists.
    {u"PriceList", u"RefusedRow", u"row %1: %2: %3"},
    {u"PriceList", u"RefusedRowNoValue", u"row %1: %2"},
    {u"PriceList", u"NoPlu", u"no PLU"},
    {u"PriceList", u"IncorrectType", u"Incorrect type"},
    {u"PriceList", u"PluRepeated", u"the PLU is already in row %1"},
    {u"PriceList", u"BarcodeRepeated", u"the barcode is already in row %1"},
    {u"PriceList", u"NoPluColumn", u"The price list has no PLU column"},
    {u"PriceList", u"ImportSummary", u"Goods added: %1, changed: %2, removed: %3"},
    {u"PriceList", u"DryRun", u"Dry run: nothing was written"},
    {u"PriceList", u"NothingWritten", u"Nothing was written: rows refused: %1"},
    // The goods page's import dialog, and the goods export's formats.
    {u"Products", u"Import", u"Import"},
    {u"Misc", u"CsvFilter", u"CSV files"},
    {u"PriceList", u"DialogTitle", u"Import goods"},
    {u"PriceList", u"File", u"File"},
    {u"PriceList", u"OpenDialog", u"Choose a price list"},
    {u"PriceList", u"FileFilter", u"Price lists"},
    {u"PriceList", u"AllFiles", u"All files"},
    {u"PriceList", u"Encoding", u"Encoding"},
    {u"PriceList", u"Separator", u"Separator"},
    {u"PriceList", u"SeparatorTab", u"Tab"},
    {u"PriceList", u"Sheet", u"Sheet"},
    {u"PriceList", u"Columns", u"Columns"},
    {u"PriceList", u"NoColumn", u"none"},
    {u"PriceList", u"HeaderRow", u"The first row is a header"},
    {u"PriceList", u"Preview", u"The first rows as they will be read"},
    {u"PriceList", u"Mode", u"Mode"},
    {u"PriceList", u"Merge", u"Merge: the goods of the list are added or changed, the others stay"},
    {u"PriceList", u"Replace",
     u"Replace: the list becomes the goods; the goods before it are kept in a copy of the "
     u"database"},
    {u"PriceList", u"Check", u"Check"},
    {u"PriceList", u"SkipRefused", u"Import the rows that pass"},
    {u"PriceList", u"Import", u"Import"},
    {u"PriceList", u"Close", u"Close"},
    {u"PriceList", u"ChoosePlu", u"Choose the column that gives the PLU"},
    {u"PriceList", u"CheckResult", u"Rows: %1, refused: %2. An import would give: %3"},
    {u"PriceList", u"RowsLeftOut", u"Rows left out: %1"},
    {u"PriceList", u"BackupMade", u"The goods as they were are kept in %1"},
};

// Values that stay as they are in every language: product and mode names, the number
// printed on the sample ticket, the goods number.
const QSet<QString> kSameInEveryLanguage = {QStringLiteral("PLU"), QStringLiteral("VOLA"),
                                            QStringLiteral("ZUN"), QStringLiteral("QEL"),
                                            QStringLiteral("QEL# 030708000178")};

// Builds the path of one language folder under the source tree, so "ENG" gives
// <sourceDir>/data/Languages/ENG. Every test reads the shipped files at this location.
QString languageFolder(const QString& name) {
    return dm::test::sourceDir() + QStringLiteral("/data/Languages/") + name;
}

// Reads Lang.dat as raw bytes, so encoding marks and line ends can be inspected before any
// parsing. A file that cannot be opened yields an empty array, which StoredAsTheLoaderExpects
// rejects with ASSERT_FALSE.
QByteArray rawLangFile(const QString& name) {
    QFile f(languageFolder(name) + QStringLiteral("/Lang.dat"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Loads a folder's Lang.dat through IniFile::load. A failed load is recorded as a non-fatal
// failure naming the folder, and the IniFile is still returned, so the calling test goes on and
// its per-key checks also report what is missing. EXPECT_TRUE is used here because gtest's ASSERT_
// macros only work in functions returning void.
dm::IniFile langFile(const QString& name) {
    dm::IniFile ini;
    EXPECT_TRUE(ini.load(languageFolder(name) + QStringLiteral("/Lang.dat"))) << name.toStdString();
    return ini;
}

// Builds the identity used in all set comparisons: section and key lowercased and joined by a
// slash. Both "Keys"/"NotSet" and "keys"/"notset" give "keys/notset", which matches lookups that
// ignore case. Exact spelling is checked elsewhere.
QString lowerKey(const QString& section, const QString& key) {
    return section.toLower() + u'/' + key.toLower();
}

// Collects every section/key pair of a parsed file as lowerKey identities. A pair met a second
// time, including one that differs only in case, is appended to duplicates rather than failing at
// once, so a test can list all of them in one message. duplicates must not be null. The returned
// set holds each identity once, however often it occurs.
QSet<QString> allKeys(const dm::IniFile& ini, QStringList* duplicates) {
    QSet<QString> out;
    for (const QString& s : ini.sections()) {
        for (const QString& k : ini.keys(s)) {
            const QString id = lowerKey(s, k);
            if (out.contains(id))
                duplicates->append(id); // the first would hide the second
            // QSet::insert leaves the set unchanged for an identity already present, so the
            // contains check must come before the insert for a repeat to be noticed.
            out.insert(id);
        }
    }
    return out;
}

// True when any character is a Unicode letter. Texts such as "#" or "?" have none and so skip the
// Cyrillic check. An empty string gives false.
bool hasLetters(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

// True as soon as one character belongs to the Cyrillic script. A Russian text that also keeps a
// Latin name, such as PLU, inside a sentence still passes.
bool hasCyrillic(const QString& s) {
    return std::any_of(s.begin(), s.end(),
                       [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

} // namespace

// Checks the byte-level form of both Lang.dat files: the encoding IniFile::parse detects, CR LF
// line ends everywhere including after the last line, and the language ID that LanguageFile
// reports after opening the folder. ENG is expected as plain UTF-8 and RUS as UTF-8 with a byte
// order mark.
TEST(LanguageFiles, StoredAsTheLoaderExpects) {
    // Expectations for one folder. folder is a plain ASCII name and is converted with fromLatin1.
    struct Case {
        const char* folder;
        dm::IniFile::Encoding encoding;
        int languageId;
    };
    // The two shipped folders, each with its expected encoding and language ID. The other tests
    // name the same two folders in their own lists.
    for (const Case& c : {Case{"ENG", dm::IniFile::Encoding::Utf8, 1033},
                          Case{"RUS", dm::IniFile::Encoding::Utf8Bom, 1049}}) {
        // Labels every failure in this iteration with the folder name, since the same expectations
        // run once per folder.
        SCOPED_TRACE(c.folder);
        const QString name = QString::fromLatin1(c.folder);
        const QByteArray raw = rawLangFile(name);
        // Assert rather than expect: an empty array means the file could not be read, and every
        // later check would only add failures with no extra information.
        ASSERT_FALSE(raw.isEmpty());
        dm::IniFile ini;
        // Parsing from the bytes already in memory means the encoding reported below is what parse
        // detects in those bytes.
        ini.parse(raw);
        EXPECT_EQ(ini.encoding(), c.encoding);
        // CR LF line ends throughout: the INI writer keeps whatever the file uses.
        const QString text = QString::fromUtf8(raw);
        // Every LF must be part of a CR LF pair. If a single line ended in a bare LF, the count of
        // "\n" would exceed the count of "\r\n" by one.
        EXPECT_EQ(text.count(u'\n'), text.count(QStringLiteral("\r\n")));
        // The last line must be terminated too. A file that ends without a line break fails here
        // even when the counts above agree.
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));

        dm::LanguageFile file;
        // open takes the folder, not the Lang.dat path. The ID it reports is checked apart from
        // the IniFile parse above.
        file.open(languageFolder(name));
        EXPECT_EQ(file.languageId(), c.languageId);
    }
}

// Compares the key sets of both files with each other and with kEntries. Neither file may repeat a
// key, and both must hold exactly the same keys. Every table row must be present in both files
// with its exact spelling. ENG may hold nothing beyond the table plus Global/LanguageID.
TEST(LanguageFiles, BothHoldTheSameKeysAndEveryTextLookedUp) {
    QStringList engDuplicates, rusDuplicates;
    // allKeys takes a const reference, so the IniFile returned by langFile lives until the end of
    // this statement. The files are loaded again below, where the IniFile objects themselves are
    // needed.
    const QSet<QString> eng = allKeys(langFile(QStringLiteral("ENG")), &engDuplicates);
    const QSet<QString> rus = allKeys(langFile(QStringLiteral("RUS")), &rusDuplicates);
    EXPECT_TRUE(engDuplicates.isEmpty()) << engDuplicates.join(u' ').toStdString();
    EXPECT_TRUE(rusDuplicates.isEmpty()) << rusDuplicates.join(u' ').toStdString();
    // Set differences in both directions, joined with spaces and compared with an empty string, so
    // a failure prints the offending identities. For example, a key present only in ENG as
    // "keys/newkeypad" would appear in the first message. QSet order is unspecified, so the order
    // of the listed keys may vary from run to run.
    EXPECT_EQ(QStringList((eng - rus).values()).join(u' '), QString());
    EXPECT_EQ(QStringList((rus - eng).values()).join(u' '), QString());

    // Global/LanguageID is in the files but not in kEntries, so it is seeded by hand into the set
    // of expected identities.
    QSet<QString> known = {lowerKey(QStringLiteral("Global"), QStringLiteral("LanguageID"))};
    const dm::IniFile engFile = langFile(QStringLiteral("ENG"));
    const dm::IniFile rusFile = langFile(QStringLiteral("RUS"));
    for (const Entry& e : kEntries) {
        // fromUtf16 without a size reads up to the terminating zero of each literal.
        const QString section = QString::fromUtf16(e.section), key = QString::fromUtf16(e.key);
        const QString id = lowerKey(section, key);
        EXPECT_TRUE(eng.contains(id)) << id.toStdString();
        // Lookups ignore case, but the files keep the keys as the program spells them.
        EXPECT_TRUE(engFile.keys(section).contains(key)) << id.toStdString();
        EXPECT_TRUE(rusFile.keys(section).contains(key)) << id.toStdString();
        // known ends up holding every identity the program asks for, for the surplus check after
        // the loop.
        known.insert(id);
    }
    // Nothing in the files that the program never asks for (a misspelt key would be
    // both missing above and surplus here).
    EXPECT_EQ(QStringList((eng - known).values()).join(u' '), QString());
}

// Each table row's English text must equal, character for character, the value ENG gives for its
// section and key. Changing a built-in text therefore means changing both the table and the file.
TEST(LanguageFiles, EnglishHoldsTheBuiltInTexts) {
    const dm::IniFile eng = langFile(QStringLiteral("ENG"));
    for (const Entry& e : kEntries) {
        const QString section = QString::fromUtf16(e.section), key = QString::fromUtf16(e.key);
        // The failure message names section/key, so a mismatch can be found in the file directly.
        EXPECT_EQ(eng.value(section, key), QString::fromUtf16(e.english))
            << section.toStdString() << '/' << key.toStdString();
    }
}

// Each table row must have a non-empty Russian value. Help values must equal the English ones. Any
// other text whose English value contains a letter and is not one of kSameInEveryLanguage must
// contain a Cyrillic letter. Texts without letters, such as "#" or "?", only need to be present.
TEST(LanguageFiles, RussianTranslatesEveryText) {
    const dm::IniFile eng = langFile(QStringLiteral("ENG"));
    const dm::IniFile rus = langFile(QStringLiteral("RUS"));
    for (const Entry& e : kEntries) {
        const QString section = QString::fromUtf16(e.section), key = QString::fromUtf16(e.key);
        const QString english = eng.value(section, key);
        const QString russian = rus.value(section, key);
        // The trace shows the key together with its Russian value, so a failing row can be looked
        // up in RUS at once.
        SCOPED_TRACE((section + u'/' + key + u'=' + russian).toStdString());
        EXPECT_FALSE(russian.isEmpty());
        // Each folder's help pages are found by resolving these values with helpTopicPath, in the
        // flag test, so both files name the same pages.
        if (section == u"Help") {
            EXPECT_EQ(russian, english); // topic names are page names, not words
        } else if (hasLetters(english) && !kSameInEveryLanguage.contains(english)) {
            EXPECT_TRUE(hasCyrillic(russian));
        }
    }
    // The type words are compared with stored goods rows: both pages must use one pair.
    for (const char16_t* key : {u"Weight", u"Count"})
        EXPECT_EQ(rus.value(QStringLiteral("Products"), QString::fromUtf16(key)),
                  rus.value(QStringLiteral("Keys"), QString::fromUtf16(key)));
}

// For each folder: Flag.bmp must be an image Qt reads as BMP, exactly 24 pixels wide and at most
// 24 high. Every Help value must resolve through helpTopicPath to an existing file, and
// help/style.css must exist.
TEST(LanguageFiles, EveryFolderHasItsFlagAndEveryHelpTopic) {
    for (const QString& name : {QStringLiteral("ENG"), QStringLiteral("RUS")}) {
        SCOPED_TRACE(name.toStdString());
        QImageReader flag(languageFolder(name) + QStringLiteral("/Flag.bmp"));
        // Checks that Qt takes the flag for a BMP, not merely that some image can be loaded from
        // the path.
        EXPECT_EQ(flag.format(), QByteArray("bmp"));
        const QImage image = flag.read();
        // Assert, because the size checks on a null image would add nothing. errorString carries
        // the reader's reason for the failure.
        ASSERT_FALSE(image.isNull()) << flag.errorString().toStdString();
        EXPECT_EQ(image.width(), 24);
        // The width is fixed at 24, while any height up to 24 passes.
        EXPECT_LE(image.height(), 24);

        const dm::IniFile ini = langFile(name);
        // Iterates the file's own Help keys rather than kEntries, so any topic present in a folder
        // is checked, including one the table does not list.
        for (const QString& key : ini.keys(QStringLiteral("Help"))) {
            // helpTopicPath maps a value such as Description\Goods to a path under the folder. The
            // test requires only that the resulting path is an existing file.
            const QString page = dm::platform::helpTopicPath(
                languageFolder(name), ini.value(QStringLiteral("Help"), key));
            EXPECT_TRUE(QFileInfo(page).isFile()) << page.toStdString();
        }
        // Each folder must also hold help/style.css next to its pages.
        EXPECT_TRUE(QFileInfo(languageFolder(name) + QStringLiteral("/help/style.css")).isFile());
    }
}

// Every literal lookup in the program's sources finds its key in both files, and the
// English file holds one of the texts the sources give for it. A default that begins or
// ends with a blank cannot be kept by an INI file (values are trimmed), so such a text is
// reported rather than matched.
TEST(LanguageFiles, EveryLookupInTheSourcesIsInBothFiles) {
    // Matches calls of the form LangText(u"Section", u"Key", u"default") whose three arguments are
    // string literals. Section and key must be word characters. The default is any run of
    // characters other than a quote or backslash, or a backslash followed by any character, so
    // escaped quotes stay inside it. A call split over lines still matches because \s includes
    // line breaks. A call passing a variable is not seen. The pattern is a static local, so it is
    // built once.
    static const QRegularExpression call(QStringLiteral(
        R"re(LangText\(\s*u"(\w+)"\s*,\s*u"(\w+)"\s*,\s*u"((?:[^"\\]|\\.)*)"\s*\))re"));
    // Identity mapped to every default text the sources give for it. One key may be looked up in
    // several places with different defaults, and ENG only has to match one of them.
    QMap<QString, QSet<QString>> defaults; // "section/key" -> default texts
    // Identity mapped to the section/key spelling last met in the sources. The files are read with
    // this exact spelling below.
    QMap<QString, QString> spelling;
    // Walks every .cpp and .h file under src, including subfolders. QDirIterator's order is not
    // fixed, so if one key is written with two different cases, which spelling ends up in spelling
    // is not determined.
    QDirIterator it(dm::test::sourceDir() + QStringLiteral("/src"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // Assert, because a source file that cannot be read would hide all of its lookups from the
        // checks below.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = call.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            // Undoes the two escapes the pattern lets through: an escaped backslash becomes one
            // backslash, then an escaped quote becomes a quote. A source literal written
            // Description\\Goods thus yields Description\Goods, the same text Help/Goods holds.
            // Other escapes, such as \n, stay as two characters.
            QString def = match.captured(3);
            def.replace(QStringLiteral("\\\\"), QStringLiteral("\\"))
                .replace(QStringLiteral("\\\""), QStringLiteral("\""));
            // Lowercasing gathers the same lookup written with different case in two places under
            // one identity.
            const QString id = lowerKey(match.captured(1), match.captured(2));
            defaults[id].insert(def);
            spelling[id] = match.captured(1) + u'/' + match.captured(2);
        }
    }
    // Guards the pattern itself: if nothing matched anywhere, every check below would pass without
    // testing anything.
    ASSERT_FALSE(defaults.isEmpty());

    const dm::IniFile eng = langFile(QStringLiteral("ENG"));
    const dm::IniFile rus = langFile(QStringLiteral("RUS"));
    // QMap iterates in key order, so failures appear sorted by lowercased identity.
    for (auto d = defaults.cbegin(); d != defaults.cend(); ++d) {
        const QString name = spelling[d.key()];
        SCOPED_TRACE(name.toStdString());
        // Splits the spelling at its first slash. Section and key match \w+ only, so neither
        // contains a slash.
        const QString section = name.section(u'/', 0, 0), key = name.section(u'/', 1);
        for (const QString& def : d.value())
            EXPECT_EQ(def.trimmed(), def) << "a blank at the edge of the text is lost";
        EXPECT_TRUE(rus.contains(section, key));
        EXPECT_TRUE(eng.contains(section, key));
        // The text is compared only when ENG has the key. A missing key is already reported on the
        // line above, and comparing it would add a second, less clear failure.
        if (eng.contains(section, key)) {
            // ENG's text must equal at least one collected default. If one call passes "Delete
            // item?" and another passes "Delete items?" for the same key, either text in ENG
            // passes.
            EXPECT_TRUE(d.value().contains(eng.value(section, key)))
                << eng.value(section, key).toStdString();
        }
    }
}
