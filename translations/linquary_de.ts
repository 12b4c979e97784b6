<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ArchiveOutcome</name>
    <message>
        <source>Waiting</source>
        <translation>Wartet</translation>
    </message>
    <message>
        <source>Copy found</source>
        <translation>Kopie gefunden</translation>
    </message>
    <message>
        <source>No copy</source>
        <translation>Keine Kopie</translation>
    </message>
    <message>
        <source>Saved</source>
        <translation>Gesichert</translation>
    </message>
    <message>
        <source>Malformed answer</source>
        <translation>Fehlerhafte Antwort</translation>
    </message>
    <message>
        <source>Redirect refused</source>
        <translation>Umleitung abgelehnt</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
</context>
<context>
    <name>BookmarkCommands</name>
    <message>
        <source>Import Bookmarks</source>
        <translation>Lesezeichen importieren</translation>
    </message>
    <message>
        <source>The notebook is empty: there are no bookmarks to export.</source>
        <translation>Das Notizbuch ist leer: Es gibt keine Lesezeichen zu exportieren.</translation>
    </message>
    <message>
        <source>Export Bookmarks</source>
        <translation>Lesezeichen exportieren</translation>
    </message>
    <message>
        <source>Exported %1 links and %2 folders to &quot;%3&quot;.
%4 of a kind other than Http, Https, Ftp, Email, Gopher and Telnet: written with their own scheme, or as http.</source>
        <translation>%1 Links und %2 Ordner nach „%3“ exportiert.
%4 von einer anderen Art als Http, Https, Ftp, Email, Gopher und Telnet: mit eigenem Schema oder als http geschrieben.</translation>
    </message>
    <message>
        <source>1 item is</source>
        <translation>1 Eintrag ist</translation>
    </message>
    <message>
        <source>%1 items are</source>
        <translation>%1 Einträge sind</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 ist bereits vorhanden.
Soll die Datei ersetzt werden?</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Ja</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Nein</translation>
    </message>
    <message>
        <source>Importing bookmarks from %1...</source>
        <translation>Lesezeichen werden aus %1 importiert...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancelling the import...</source>
        <translation>Der Import wird abgebrochen...</translation>
    </message>
    <message>
        <source>Bookmark files (*.html *.htm);;XBEL files (*.xbel);;Markdown files (*.md *.markdown);;CSV files (*.csv);;JSON files (*.json);;All files (*)</source>
        <translation>Lesezeichendateien (*.html *.htm);;XBEL-Dateien (*.xbel);;Markdown-Dateien (*.md *.markdown);;CSV-Dateien (*.csv);;JSON-Dateien (*.json);;Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>ClipboardCommands</name>
    <message>
        <source>1 link added</source>
        <translation>1 Link hinzugefügt</translation>
    </message>
    <message>
        <source>%1 links added</source>
        <translation>%1 Links hinzugefügt</translation>
    </message>
    <message>
        <source>not addresses Linquary keeps</source>
        <translation>keine Adressen, die Linquary aufnimmt</translation>
    </message>
    <message>
        <source>&quot;%1:&quot; addresses are not kept</source>
        <translation>„%1:“-Adressen werden nicht aufgenommen</translation>
    </message>
    <message>
        <source>%1, %2 left out: %3</source>
        <translation>%1, %2 ausgelassen: %3</translation>
    </message>
    <message>
        <source>what was dropped holds no link and no Linquary item</source>
        <translation>das Abgelegte enthält keinen Link und keinen Linquary-Eintrag</translation>
    </message>
    <message>
        <source>the clipboard holds no link and no Linquary item</source>
        <translation>die Zwischenablage enthält keinen Link und keinen Linquary-Eintrag</translation>
    </message>
    <message>
        <source>its links are not addresses Linquary keeps</source>
        <translation>seine Links sind keine Adressen, die Linquary aufnimmt</translation>
    </message>
    <message>
        <source>the dropped Linquary items are damaged</source>
        <translation>die abgelegten Linquary-Einträge sind beschädigt</translation>
    </message>
    <message>
        <source>the Linquary items on the clipboard are damaged</source>
        <translation>die Linquary-Einträge in der Zwischenablage sind beschädigt</translation>
    </message>
    <message>
        <source>more than %1 links or %2 MB at once</source>
        <translation>mehr als %1 Links oder %2 MB auf einmal</translation>
    </message>
    <message>
        <source>Nothing dropped: %1</source>
        <translation>Nichts abgelegt: %1</translation>
    </message>
    <message>
        <source>Nothing to paste: %1</source>
        <translation>Nichts einzufügen: %1</translation>
    </message>
    <message>
        <source>Nothing to paste: the program that holds the clipboard does not answer</source>
        <translation>Nichts einzufügen: das Programm, dem die Zwischenablage gehört, antwortet nicht</translation>
    </message>
</context>
<context>
    <name>DuplicatesWindow</name>
    <message>
        <source>Linquary - Duplicates</source>
        <translation>Linquary - Doppelte Adressen</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Filed under</source>
        <translation>Abgelegt unter</translation>
    </message>
    <message>
        <source>&amp;Keep This, Delete Others</source>
        <translation>Diesen &amp;behalten, andere löschen</translation>
    </message>
    <message>
        <source>Keep the selected item and delete the other items of its address</source>
        <translation>Den gewählten Eintrag behalten und die anderen Einträge mit seiner Adresse löschen</translation>
    </message>
    <message>
        <source>&amp;Delete Items</source>
        <translation>Einträge &amp;löschen</translation>
    </message>
    <message>
        <source>Delete the selected items</source>
        <translation>Die gewählten Einträge löschen</translation>
    </message>
    <message>
        <source>%1 items</source>
        <translation>%1 Einträge</translation>
    </message>
    <message>
        <source>%1 (and 1 item below it)</source>
        <translation>%1 (und 1 Eintrag darunter)</translation>
    </message>
    <message>
        <source>%1 (and %2 items below it)</source>
        <translation>%1 (und %2 Einträge darunter)</translation>
    </message>
    <message>
        <source>No address is filed more than once.</source>
        <translation>Keine Adresse ist mehr als einmal abgelegt.</translation>
    </message>
    <message>
        <source>%1 filed more than once, %2 items in all.</source>
        <translation>%1 mehr als einmal abgelegt, insgesamt %2 Einträge.</translation>
    </message>
    <message>
        <source>1 address</source>
        <translation>1 Adresse</translation>
    </message>
    <message>
        <source>%1 addresses</source>
        <translation>%1 Adressen</translation>
    </message>
</context>
<context>
    <name>EmptyTreeInvitation</name>
    <message>
        <source>Open the last notebook at start</source>
        <translation>Beim Start das zuletzt benutzte Notizbuch öffnen</translation>
    </message>
    <message>
        <source>This notebook is empty. Start with:</source>
        <translation>Dieses Notizbuch ist leer. Beginnen Sie mit:</translation>
    </message>
    <message>
        <source>Recent notebooks:</source>
        <translation>Zuletzt benutzte Notizbücher:</translation>
    </message>
</context>
<context>
    <name>FileCommands</name>
    <message>
        <source>Linquary</source>
        <translation>Linquary</translation>
    </message>
    <message>
        <source>Open Linquary</source>
        <translation>Linquary öffnen</translation>
    </message>
    <message>
        <source>Linquary (*.lqy)</source>
        <translation>Linquary (*.lqy)</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Save changes to %1?</source>
        <translation>Änderungen an %1 speichern?</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Ja</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Nein</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>The notebook&apos;s dates, tags and icons could not be read; the notebook itself opened as usual.</source>
        <translation>Die Zeitangaben, Schlagwörter und Symbole des Notizbuchs konnten nicht gelesen werden; das Notizbuch selbst wurde wie gewohnt geöffnet.</translation>
    </message>
    <message numerus="yes">
        <source>%n entry of the notebook&apos;s dates, tags and icons did not match its tree and was left out.</source>
        <translation>
            <numerusform>%n Eintrag der Zeitangaben, Schlagwörter und Symbole des Notizbuchs passte nicht zu seinem Baum und wurde weggelassen.</numerusform>
            <numerusform>%n Einträge der Zeitangaben, Schlagwörter und Symbole des Notizbuchs passten nicht zu seinem Baum und wurden weggelassen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries of the notebook&apos;s dates, tags and icons did not match its tree and were left out.</source>
        <translation>
            <numerusform>%n Eintrag der Zeitangaben, Schlagwörter und Symbole des Notizbuchs passte nicht zu seinem Baum und wurde weggelassen.</numerusform>
            <numerusform>%n Einträge der Zeitangaben, Schlagwörter und Symbole des Notizbuchs passten nicht zu seinem Baum und wurden weggelassen.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FindController</name>
    <message>
        <source>Only matching items are shown; drag and drop is off until the field is cleared (Esc)</source>
        <translation>Nur passende Einträge werden gezeigt; Ziehen und Ablegen ist aus, bis das Feld geleert wird (Esc)</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>Show only the items whose title, address, kind or comments hold every word typed (Ctrl+F); title:, host:, #tag, status:dead, added:&lt;30d, OR, -word and more ask narrower questions</source>
        <translation>Nur die Einträge zeigen, deren Titel, Adresse, Art oder Kommentare jedes eingegebene Wort enthalten (Strg+F); title:, host:, #tag, status:dead, added:&lt;30d, OR, -wort und mehr stellen genauere Fragen</translation>
    </message>
    <message>
        <source>Not a query: %1</source>
        <translation>Keine Suchanfrage: %1</translation>
    </message>
    <message>
        <source>%1 (the search took too long and stopped; the rest is not shown)</source>
        <translation>%1 (die Suche dauerte zu lange und wurde abgebrochen; der Rest wird nicht gezeigt)</translation>
    </message>
</context>
<context>
    <name>ImportAgain</name>
    <message>
        <source>Removed in %1 since the last import: %2. Delete them from &quot;%3&quot; too?</source>
        <translation>Seit dem letzten Import in %1 entfernt: %2. Auch aus „%3“ löschen?</translation>
    </message>
    <message>
        <source>&amp;Delete Them</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>&amp;Keep Them</source>
        <translation>&amp;Behalten</translation>
    </message>
    <message>
        <source>%1 was imported again into &quot;%2&quot;, which holds its earlier import: %3 added, %4 updated.</source>
        <translation>%1 wurde erneut in „%2“ importiert, das den früheren Import enthält: %3 hinzugefügt, %4 aktualisiert.</translation>
    </message>
    <message numerus="yes">
        <source>%n removed in the browser were deleted.</source>
        <translation>
            <numerusform>%n im Browser entfernter Eintrag wurde gelöscht.</numerusform>
            <numerusform>%n im Browser entfernte Einträge wurden gelöscht.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n removed in the browser were kept.</source>
        <translation>
            <numerusform>%n im Browser entfernter Eintrag wurde behalten.</numerusform>
            <numerusform>%n im Browser entfernte Einträge wurden behalten.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ImportSourceDialog</name>
    <message>
        <source>Import Bookmarks</source>
        <translation>Lesezeichen importieren</translation>
    </message>
    <message>
        <source>Import bookmarks from:</source>
        <translation>Lesezeichen importieren aus:</translation>
    </message>
    <message>
        <source>Bookmark file (HTML)…</source>
        <translation>Lesezeichendatei (HTML)…</translation>
    </message>
    <message>
        <source>XBEL file…</source>
        <translation>XBEL-Datei…</translation>
    </message>
    <message>
        <source>XBEL files (*.xbel *.xml);;All files (*)</source>
        <translation>XBEL-Dateien (*.xbel *.xml);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Bookmark files (*.html *.htm);;All files (*)</source>
        <translation>Lesezeichendateien (*.html *.htm);;Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>LinkCheckTableModel</name>
    <message>
        <source>Item</source>
        <translation>Eintrag</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Final address</source>
        <translation>Endgültige Adresse</translation>
    </message>
    <message>
        <source>Health</source>
        <translation>Zustand</translation>
    </message>
    <message>
        <source>Archived copy</source>
        <translation>Archivierte Kopie</translation>
    </message>
    <message>
        <source>Failed once since %1</source>
        <translation>Seit %1 einmal fehlgeschlagen</translation>
    </message>
    <message numerus="yes">
        <source>Failed %n times in a row since %1</source>
        <translation>
            <numerusform>Seit %1 %n-mal nacheinander fehlgeschlagen</numerusform>
            <numerusform>Seit %1 %n-mal nacheinander fehlgeschlagen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LinkCheckWindow</name>
    <message>
        <source> (item changed since)</source>
        <translation> (Eintrag seither geändert)</translation>
    </message>
    <message>
        <source> (item deleted since)</source>
        <translation> (Eintrag seither gelöscht)</translation>
    </message>
    <message>
        <source>Check Links</source>
        <translation>Links prüfen</translation>
    </message>
    <message>
        <source>Press Check to check the addresses.</source>
        <translation>Drücken Sie „Prüfen“, um die Adressen zu prüfen.</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Problems only</source>
        <translation>Nur Probleme</translation>
    </message>
    <message>
        <source>%v of %m</source>
        <translation>%v von %m</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Use &amp;New Address</source>
        <translation>&amp;Neue Adresse übernehmen</translation>
    </message>
    <message>
        <source>Replace the address of the selected moved items by their final one</source>
        <translation>Die Adresse der gewählten umgezogenen Einträge durch ihre endgültige ersetzen</translation>
    </message>
    <message>
        <source>&amp;Delete Items</source>
        <translation>Einträge &amp;löschen</translation>
    </message>
    <message>
        <source>&amp;Save Report...</source>
        <translation>Bericht &amp;speichern...</translation>
    </message>
    <message>
        <source>&amp;Check</source>
        <translation>&amp;Prüfen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Check Links - %1</source>
        <translation>Links prüfen - %1</translation>
    </message>
    <message>
        <source>&amp;Check Again</source>
        <translation>&amp;Erneut prüfen</translation>
    </message>
    <message>
        <source>Save Report</source>
        <translation>Bericht speichern</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;JSON files (*.json)</source>
        <translation>CSV-Dateien (*.csv);;JSON-Dateien (*.json)</translation>
    </message>
    <message>
        <source>S&amp;how:</source>
        <translation>&amp;Zeigen:</translation>
    </message>
    <message>
        <source>Check Links - Whole Notebook</source>
        <translation>Links prüfen - ganzes Notizbuch</translation>
    </message>
    <message>
        <source>%1 broken, %2 moved</source>
        <translation>%1 defekt, %2 verschoben</translation>
    </message>
    <message numerus="yes">
        <source>Checked %1 of %n item: %2</source>
        <translation>
            <numerusform>%1 von %n Eintrag geprüft: %2</numerusform>
            <numerusform>%1 von %n Einträgen geprüft: %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Checked %1 of %n items: %2</source>
        <translation>
            <numerusform>%1 von %n Eintrag geprüft: %2</numerusform>
            <numerusform>%1 von %n Einträgen geprüft: %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Cancelled, %n item not checked: %1</source>
        <translation>
            <numerusform>Abgebrochen, %n Eintrag nicht geprüft: %1</numerusform>
            <numerusform>Abgebrochen, %n Einträge nicht geprüft: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Cancelled, %n items not checked: %1</source>
        <translation>
            <numerusform>Abgebrochen, %n Eintrag nicht geprüft: %1</numerusform>
            <numerusform>Abgebrochen, %n Einträge nicht geprüft: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item checked: %1</source>
        <translation>
            <numerusform>%n Eintrag geprüft: %1</numerusform>
            <numerusform>%n Einträge geprüft: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items checked: %1</source>
        <translation>
            <numerusform>%n Eintrag geprüft: %1</numerusform>
            <numerusform>%n Einträge geprüft: %1</numerusform>
        </translation>
    </message>
    <message>
        <source>Cannot write the report &quot;%1&quot;:
%2.</source>
        <translation>Der Bericht „%1“ kann nicht geschrieben werden:
%2.</translation>
    </message>
    <message>
        <source>Asking the archive...</source>
        <translation>Frage das Archiv...</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Saved: %1</source>
        <translation>Gesichert: %1</translation>
    </message>
    <message>
        <source>Health: %1</source>
        <translation>Zustand: %1</translation>
    </message>
    <message>
        <source>Find &amp;Archived Copy</source>
        <translation>&amp;Archivierte Kopie suchen</translation>
    </message>
    <message>
        <source>Ask the web archive for a copy of each selected broken link, as it was when it was added</source>
        <translation>Das Webarchiv nach einer Kopie jedes ausgewählten defekten Links fragen, wie er beim Hinzufügen war</translation>
    </message>
    <message>
        <source>&amp;Use Archived Copy</source>
        <translation>Archivierte Kopie &amp;verwenden</translation>
    </message>
    <message>
        <source>Replace the address of the selected items by their archived copy&apos;s, keeping the old one as a comment</source>
        <translation>Die Adresse der ausgewählten Einträge durch die ihrer archivierten Kopie ersetzen; die alte bleibt als Kommentar</translation>
    </message>
    <message>
        <source>&amp;Open Archived Copy</source>
        <translation>Archivierte Kopie ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Archive This &amp;Page</source>
        <translation>Diese Seite arc&amp;hivieren</translation>
    </message>
    <message>
        <source>Ask the web archive to save a copy of the selected pages now</source>
        <translation>Das Webarchiv bitten, jetzt eine Kopie der ausgewählten Seiten zu sichern</translation>
    </message>
    <message>
        <source>Only &amp;links not checked in the last</source>
        <translation>Nur Links, nicht geprüft in den le&amp;tzten</translation>
    </message>
    <message>
        <source> days</source>
        <translation> Tagen</translation>
    </message>
    <message>
        <source>Original address: %1, dead since %2</source>
        <translation>Ursprüngliche Adresse: %1, tot seit %2</translation>
    </message>
    <message>
        <source>Original address: %1</source>
        <translation>Ursprüngliche Adresse: %1</translation>
    </message>
    <message numerus="yes">
        <source>Ask the web archive to save %n pages now?</source>
        <translation>
            <numerusform>Das Webarchiv bitten, jetzt %n Seite zu sichern?</numerusform>
            <numerusform>Das Webarchiv bitten, jetzt %n Seiten zu sichern?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LinkDetail</name>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Redirect to %1</source>
        <translation>Weiterleitung nach %1</translation>
    </message>
    <message>
        <source>Redirect without a Location</source>
        <translation>Weiterleitung ohne Location</translation>
    </message>
    <message>
        <source>No answer within %1 s</source>
        <translation>Keine Antwort innerhalb von %1 s</translation>
    </message>
    <message>
        <source>Cannot be sent</source>
        <translation>Kann nicht gesendet werden</translation>
    </message>
    <message>
        <source>TLS is not available</source>
        <translation>TLS ist nicht verfügbar</translation>
    </message>
    <message>
        <source>Not an HTTP answer</source>
        <translation>Keine HTTP-Antwort</translation>
    </message>
    <message>
        <source>Headers too large</source>
        <translation>Kopfzeilen zu groß</translation>
    </message>
    <message>
        <source>Closed before the headers ended</source>
        <translation>Vor dem Ende der Kopfzeilen geschlossen</translation>
    </message>
    <message>
        <source>Closed before the answer ended</source>
        <translation>Vor dem Ende der Antwort geschlossen</translation>
    </message>
    <message>
        <source>Larger than %1 KiB</source>
        <translation>Größer als %1 KiB</translation>
    </message>
    <message>
        <source>Empty answer</source>
        <translation>Leere Antwort</translation>
    </message>
    <message>
        <source>Not a picture</source>
        <translation>Kein Bild</translation>
    </message>
    <message>
        <source>Not a whole PNG picture (cut short or damaged)</source>
        <translation>Kein vollständiges PNG-Bild (abgeschnitten oder beschädigt)</translation>
    </message>
    <message>
        <source>Picture larger than %1 x %1</source>
        <translation>Bild größer als %1 x %1</translation>
    </message>
    <message>
        <source>The picture could not be stored</source>
        <translation>Das Bild konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Not a picture that can be read (%1)</source>
        <translation>Kein lesbares Bild (%1)</translation>
    </message>
    <message>
        <source>Not an address that can be asked</source>
        <translation>Keine Adresse, die abgefragt werden kann</translation>
    </message>
    <message>
        <source>Too many redirects from %1</source>
        <translation>Zu viele Weiterleitungen von %1</translation>
    </message>
    <message>
        <source>Redirect from %1 to %2 not followed</source>
        <translation>Weiterleitung von %1 nach %2 nicht befolgt</translation>
    </message>
    <message>
        <source>HTTP %1</source>
        <translation>HTTP %1</translation>
    </message>
</context>
<context>
    <name>LinkHealth</name>
    <message>
        <source>Unchecked</source>
        <translation>Ungeprüft</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Moved</source>
        <translation>Verschoben</translation>
    </message>
    <message>
        <source>Failing</source>
        <translation>Fehlerhaft</translation>
    </message>
    <message>
        <source>Dead</source>
        <translation>Tot</translation>
    </message>
</context>
<context>
    <name>LinkStatus</name>
    <message>
        <source>Waiting</source>
        <translation>Wartet</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Moved</source>
        <translation>Umgezogen</translation>
    </message>
    <message>
        <source>Redirected</source>
        <translation>Umgeleitet</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Nicht gefunden</translation>
    </message>
    <message>
        <source>Gone</source>
        <translation>Entfernt</translation>
    </message>
    <message>
        <source>HTTP error</source>
        <translation>HTTP-Fehler</translation>
    </message>
    <message>
        <source>Server error</source>
        <translation>Serverfehler</translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation>Zeitüberschreitung</translation>
    </message>
    <message>
        <source>No such host</source>
        <translation>Unbekannter Host</translation>
    </message>
    <message>
        <source>Refused</source>
        <translation>Abgewiesen</translation>
    </message>
    <message>
        <source>TLS error</source>
        <translation>TLS-Fehler</translation>
    </message>
    <message>
        <source>Bad reply</source>
        <translation>Ungültige Antwort</translation>
    </message>
    <message>
        <source>Bad redirect</source>
        <translation>Ungültige Umleitung</translation>
    </message>
    <message>
        <source>Redirect loop</source>
        <translation>Umleitungsschleife</translation>
    </message>
    <message>
        <source>Network error</source>
        <translation>Netzwerkfehler</translation>
    </message>
    <message>
        <source>Bad address</source>
        <translation>Ungültige Adresse</translation>
    </message>
    <message>
        <source>Not checked</source>
        <translation>Nicht geprüft</translation>
    </message>
</context>
<context>
    <name>LinquaryApplication</name>
    <message>
        <source>An unexpected error occurred</source>
        <translation>Ein unerwarteter Fehler ist aufgetreten</translation>
    </message>
</context>
<context>
    <name>MergeCommands</name>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Ja</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Nein</translation>
    </message>
    <message>
        <source>Merge Linquary</source>
        <translation>Linquary zusammenführen</translation>
    </message>
    <message>
        <source>Linquary (*.lqy)</source>
        <translation>Linquary (*.lqy)</translation>
    </message>
    <message>
        <source>Merged %1: %2 added, %3 changed, %4 removed.</source>
        <translation>%1 zusammengeführt: %2 hinzugefügt, %3 geändert, %4 entfernt.</translation>
    </message>
    <message>
        <source>No earlier version of both was known, so nothing was removed.</source>
        <translation>Keine gemeinsame frühere Fassung war bekannt, daher wurde nichts entfernt.</translation>
    </message>
    <message numerus="yes">
        <source>%n node(s) matched by place, title and address.</source>
        <translation>
            <numerusform>%n Knoten nach Ort, Titel und Adresse zugeordnet.</numerusform>
            <numerusform>%n Knoten nach Ort, Titel und Adresse zugeordnet.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n conflict(s), kept both ways and listed.</source>
        <translation>
            <numerusform>%n Konflikt, in beiden Fassungen behalten und aufgelistet.</numerusform>
            <numerusform>%n Konflikte, in beiden Fassungen behalten und aufgelistet.</numerusform>
        </translation>
    </message>
    <message>
        <source>The merge was undone: redo it to settle its conflicts.</source>
        <translation>Das Zusammenführen wurde rückgängig gemacht: Wiederholen Sie es, um seine Konflikte zu lösen.</translation>
    </message>
    <message>
        <source>Merge it...</source>
        <translation>Zusammenführen...</translation>
    </message>
    <message>
        <source>A conflicting copy of this notebook was found:</source>
        <translation>Eine Konfliktkopie dieses Notizbuchs wurde gefunden:</translation>
    </message>
    <message numerus="yes">
        <source>%n conflicting copies of this notebook were found:</source>
        <translation>
            <numerusform>%n Konfliktkopie dieses Notizbuchs wurde gefunden:</numerusform>
            <numerusform>%n Konfliktkopien dieses Notizbuchs wurden gefunden:</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MergeWindow</name>
    <message>
        <source>title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>comments</source>
        <translation>Kommentare</translation>
    </message>
    <message>
        <source>tags</source>
        <translation>Schlagwörter</translation>
    </message>
    <message>
        <source>place</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>keyword</source>
        <translation>Kürzel</translation>
    </message>
    <message>
        <source>browser id</source>
        <translation>Browser-Kennung</translation>
    </message>
    <message>
        <source>site icon</source>
        <translation>Seitensymbol</translation>
    </message>
    <message>
        <source>dates</source>
        <translation>Zeitangaben</translation>
    </message>
    <message>
        <source>link check</source>
        <translation>Linkprüfung</translation>
    </message>
    <message>
        <source>picture</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>node</source>
        <translation>Knoten</translation>
    </message>
    <message>
        <source>Linquary - Merge</source>
        <translation>Linquary - Zusammenführen</translation>
    </message>
    <message>
        <source>Node</source>
        <translation>Knoten</translation>
    </message>
    <message>
        <source>Conflict</source>
        <translation>Konflikt</translation>
    </message>
    <message>
        <source>Chosen</source>
        <translation>Gewählt</translation>
    </message>
    <message>
        <source>&amp;Mine</source>
        <translation>&amp;Meine</translation>
    </message>
    <message>
        <source>Keep this notebook&apos;s version and drop the other one</source>
        <translation>Die Fassung dieses Notizbuchs behalten und die andere verwerfen</translation>
    </message>
    <message>
        <source>&amp;Theirs</source>
        <translation>&amp;Andere</translation>
    </message>
    <message>
        <source>Take the other version in place of this notebook&apos;s</source>
        <translation>Die andere Fassung statt der dieses Notizbuchs übernehmen</translation>
    </message>
    <message>
        <source>&amp;Both</source>
        <translation>&amp;Beide</translation>
    </message>
    <message>
        <source>Keep both versions side by side</source>
        <translation>Beide Fassungen nebeneinander behalten</translation>
    </message>
    <message>
        <source>Changed on both sides: %1</source>
        <translation>Auf beiden Seiten geändert: %1</translation>
    </message>
    <message>
        <source>Deleted here, changed in the other version</source>
        <translation>Hier gelöscht, in der anderen Fassung geändert</translation>
    </message>
    <message>
        <source>Changed here, deleted in the other version</source>
        <translation>Hier geändert, in der anderen Fassung gelöscht</translation>
    </message>
    <message>
        <source>Moved to different places on both sides</source>
        <translation>Auf beiden Seiten an verschiedene Orte verschoben</translation>
    </message>
    <message>
        <source>As merged</source>
        <translation>Wie zusammengeführt</translation>
    </message>
    <message>
        <source>Mine</source>
        <translation>Meine</translation>
    </message>
    <message>
        <source>Theirs</source>
        <translation>Andere</translation>
    </message>
    <message>
        <source>Both</source>
        <translation>Beide</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>The file does not exist.</source>
        <translation>Die Datei existiert nicht.</translation>
    </message>
    <message>
        <source>The file is not a Linquary notebook.</source>
        <translation>Die Datei ist kein Linquary-Notizbuch.</translation>
    </message>
    <message>
        <source>The file is damaged.</source>
        <translation>Die Datei ist beschädigt.</translation>
    </message>
    <message>
        <source>The file has no &quot;MODELS&quot; stream, so it is not a notebook.</source>
        <translation>Die Datei hat keinen Datenstrom „MODELS“ und ist daher kein Notizbuch.</translation>
    </message>
    <message>
        <source>There is not enough memory to write the notebook.</source>
        <translation>Es ist nicht genug Speicher frei, um das Notizbuch zu schreiben.</translation>
    </message>
    <message>
        <source>There is not enough memory to read the notebook.</source>
        <translation>Es ist nicht genug Speicher frei, um das Notizbuch zu lesen.</translation>
    </message>
    <message>
        <source>the file could not be written</source>
        <translation>die Datei konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Cannot open %1:
%2</source>
        <translation>%1 kann nicht geöffnet werden:
%2</translation>
    </message>
    <message>
        <source>Cannot save %1:
%2</source>
        <translation>%1 kann nicht gespeichert werden:
%2</translation>
    </message>
    <message>
        <source>Only part of %1 could be read:
%2

The tree shows what was read. Save asks for a file name, so that the damaged file is not replaced unasked.</source>
        <translation>Von %1 konnte nur ein Teil gelesen werden:
%2

Der Baum zeigt, was gelesen wurde. Speichern fragt nach einem Dateinamen, damit die beschädigte Datei nicht ungefragt ersetzt wird.</translation>
    </message>
    <message>
        <source>Cannot read file %1:
it is a folder.</source>
        <translation>Die Datei %1 kann nicht gelesen werden:
Sie ist ein Ordner.</translation>
    </message>
    <message>
        <source>Cannot read file %1:
%2.</source>
        <translation>Die Datei %1 kann nicht gelesen werden:
%2.</translation>
    </message>
    <message>
        <source>Cannot read file %1:
it is larger than %2 MB.</source>
        <translation>Die Datei %1 kann nicht gelesen werden:
Sie ist größer als %2 MB.</translation>
    </message>
    <message>
        <source>The file %1 is not %2:
%3.</source>
        <translation>Die Datei %1 ist nicht %2:
%3.</translation>
    </message>
    <message>
        <source>a bookmark file</source>
        <translation>eine Lesezeichendatei</translation>
    </message>
    <message>
        <source>it holds no list of bookmarks</source>
        <translation>sie enthält keine Liste von Lesezeichen</translation>
    </message>
    <message>
        <source>Cannot write file %1:
%2.</source>
        <translation>Die Datei %1 kann nicht geschrieben werden:
%2.</translation>
    </message>
    <message>
        <source>Cannot read file %1:
there is not enough memory.</source>
        <translation>Die Datei %1 kann nicht gelesen werden:
Es ist nicht genug Speicher frei.</translation>
    </message>
    <message>
        <source>The file %1 could not be read to its end (%2):
nothing was imported.</source>
        <translation>Die Datei %1 konnte nicht bis zu ihrem Ende gelesen werden (%2):
Es wurde nichts importiert.</translation>
    </message>
    <message>
        <source>Saved %1, but:
%2</source>
        <translation>%1 wurde gespeichert, aber:
%2</translation>
    </message>
    <message>
        <source>%1 The notebook was saved without it.</source>
        <translation>%1 Das Notizbuch wurde ohne sie gespeichert.</translation>
    </message>
    <message>
        <source>There are no backups of %1 yet: one is kept each time a save replaces it.</source>
        <translation>Von %1 gibt es noch keine Sicherungskopien: Jedes Mal, wenn ein Speichern die Datei ersetzt, wird eine aufbewahrt.</translation>
    </message>
    <message>
        <source>The notebook has not been saved yet, so there are no backups of it.</source>
        <translation>Das Notizbuch wurde noch nicht gespeichert, daher gibt es keine Sicherungskopien davon.</translation>
    </message>
    <message>
        <source>it counts %1 lines, more than its remaining %2 bytes can hold</source>
        <translation>er zählt %1 Zeilen, mehr als seine restlichen %2 Bytes fassen können</translation>
    </message>
    <message>
        <source>it counts %1 models</source>
        <translation>er zählt %1 Modelle</translation>
    </message>
    <message>
        <source>it counts %1 children</source>
        <translation>er zählt %1 Untereinträge</translation>
    </message>
    <message>
        <source>it counts %1 lines</source>
        <translation>er zählt %1 Zeilen</translation>
    </message>
    <message>
        <source>the &quot;MODELS&quot; stream</source>
        <translation>der Datenstrom „MODELS“</translation>
    </message>
    <message>
        <source>model %1 (%2)</source>
        <translation>Modell %1 (%2)</translation>
    </message>
    <message>
        <source>item %1 of &quot;%2&quot; (%3)</source>
        <translation>Eintrag %1 von „%2“ (%3)</translation>
    </message>
    <message>
        <source>the lines of item &quot;%1&quot; (%2)</source>
        <translation>die Zeilen des Eintrags „%1“ (%2)</translation>
    </message>
    <message>
        <source>%1 is missing</source>
        <translation>%1 fehlt</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>%1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 could not be read: the file is damaged</source>
        <translation>%1 konnte nicht gelesen werden: die Datei ist beschädigt</translation>
    </message>
    <message>
        <source>%1 is damaged: %2</source>
        <translation>%1 ist beschädigt: %2</translation>
    </message>
    <message>
        <source>there is not enough memory to read all of the notebook</source>
        <translation>der Speicher reicht nicht, um das ganze Notizbuch zu lesen</translation>
    </message>
    <message>
        <source>%1; 1 more model could not be read</source>
        <translation>%1; 1 weiteres Modell konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>%1; %2 more models could not be read</source>
        <translation>%1; %2 weitere Modelle konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>the &quot;MODELS&quot; stream counts %1 models, more than the file can hold</source>
        <translation>der Datenstrom „MODELS“ zählt %1 Modelle, mehr als die Datei fassen kann</translation>
    </message>
    <message>
        <source>Error 0x%1.</source>
        <translation>Fehler 0x%1.</translation>
    </message>
    <message>
        <source>model &quot;%1&quot; (%2) could not be written: %3</source>
        <translation>Modell „%1“ (%2) konnte nicht geschrieben werden: %3</translation>
    </message>
    <message>
        <source>item &quot;%1&quot; (%2) could not be written: %3</source>
        <translation>Eintrag „%1“ (%2) konnte nicht geschrieben werden: %3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be written: %2</source>
        <translation>„%1“ konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>the folder %1 could not be made</source>
        <translation>der Ordner %1 konnte nicht angelegt werden</translation>
    </message>
    <message>
        <source>%1 is a file, not a folder</source>
        <translation>%1 ist eine Datei, kein Ordner</translation>
    </message>
    <message>
        <source>%1 could not be made: %2</source>
        <translation>%1 konnte nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>%1 could not be removed: %2</source>
        <translation>%1 konnte nicht entfernt werden: %2</translation>
    </message>
    <message>
        <source>the recovery file is not held</source>
        <translation>die Wiederherstellungsdatei ist nicht gesperrt</translation>
    </message>
    <message>
        <source>The recovery file in %1 could not be written: %2.</source>
        <translation>Die Wiederherstellungsdatei in %1 konnte nicht geschrieben werden: %2.</translation>
    </message>
    <message>
        <source>The recovery file %1 could not be written: %2.</source>
        <translation>Die Wiederherstellungsdatei %1 konnte nicht geschrieben werden: %2.</translation>
    </message>
    <message>
        <source>The backup of %1 could not be written: %2.</source>
        <translation>Die Sicherungskopie von %1 konnte nicht geschrieben werden: %2.</translation>
    </message>
    <message>
        <source>an unsaved notebook</source>
        <comment>what the changes were made to</comment>
        <translation>einem ungespeicherten Notizbuch</translation>
    </message>
    <message>
        <source>Linquary was not closed properly. Recover the changes to %1 made before %2?</source>
        <translation>Linquary wurde nicht ordnungsgemäß beendet. Die vor %2 vorgenommenen Änderungen an %1 wiederherstellen?</translation>
    </message>
    <message>
        <source>%1 has changed since these edits were made.</source>
        <translation>%1 wurde geändert, seit diese Bearbeitungen vorgenommen wurden.</translation>
    </message>
    <message>
        <source>%1 has been removed or renamed since these edits were made.</source>
        <translation>%1 wurde entfernt oder umbenannt, seit diese Bearbeitungen vorgenommen wurden.</translation>
    </message>
    <message>
        <source>It cannot be told whether %1 has changed since these edits were made.</source>
        <translation>Es lässt sich nicht feststellen, ob %1 geändert wurde, seit diese Bearbeitungen vorgenommen wurden.</translation>
    </message>
    <message>
        <source>Recover opens them as a notebook without a file name: Save asks where to put them, so that the file is not replaced unasked.</source>
        <translation>Wiederherstellen öffnet sie als Notizbuch ohne Dateinamen: Speichern fragt, wohin sie sollen, damit die Datei nicht ungefragt ersetzt wird.</translation>
    </message>
    <message>
        <source>%1 was changed by another program since it was opened.</source>
        <translation>%1 wurde seit dem Öffnen von einem anderen Programm geändert.</translation>
    </message>
    <message>
        <source>%1 was changed by another program. Reload it?</source>
        <translation>%1 wurde von einem anderen Programm geändert. Neu laden?</translation>
    </message>
    <message>
        <source>%1 was removed or renamed by another program. Save puts it back.</source>
        <translation>%1 wurde von einem anderen Programm entfernt oder umbenannt. Speichern legt die Datei wieder an.</translation>
    </message>
    <message>
        <source>, not readable as a notebook</source>
        <translation>, nicht als Notizbuch lesbar</translation>
    </message>
    <message>
        <source>, 1 model</source>
        <translation>, 1 Modell</translation>
    </message>
    <message>
        <source>, %1 models</source>
        <translation>, %1 Modelle</translation>
    </message>
    <message>
        <source>, 1 item</source>
        <translation>, 1 Eintrag</translation>
    </message>
    <message>
        <source>, %1 items</source>
        <translation>, %1 Einträge</translation>
    </message>
    <message>
        <source>Also filed under %1</source>
        <translation>Auch abgelegt unter %1</translation>
    </message>
    <message>
        <source>Also filed %1 times under %2</source>
        <translation>Auch %1-mal abgelegt unter %2</translation>
    </message>
    <message>
        <source>Also filed under %1 and %2</source>
        <translation>Auch abgelegt unter %1 und %2</translation>
    </message>
    <message>
        <source>Also filed under %1, %2 and 1 more place</source>
        <translation>Auch abgelegt unter %1, %2 und 1 weiteren Ort</translation>
    </message>
    <message>
        <source>Also filed under %1, %2 and %3 more places</source>
        <translation>Auch abgelegt unter %1, %2 und %3 weiteren Orten</translation>
    </message>
    <message>
        <source>a readable XBEL file</source>
        <translation>eine lesbare XBEL-Datei</translation>
    </message>
    <message>
        <source>an XBEL file</source>
        <translation>eine XBEL-Datei</translation>
    </message>
    <message>
        <source>a readable Chromium bookmark file</source>
        <translation>eine lesbare Chromium-Lesezeichendatei</translation>
    </message>
    <message>
        <source>a Chromium bookmark file</source>
        <translation>eine Chromium-Lesezeichendatei</translation>
    </message>
    <message>
        <source>a readable Chromium icon database</source>
        <translation>eine lesbare Chromium-Symboldatenbank</translation>
    </message>
    <message>
        <source>a Chromium icon database</source>
        <translation>eine Chromium-Symboldatenbank</translation>
    </message>
    <message>
        <source>a readable Firefox bookmark database</source>
        <translation>eine lesbare Firefox-Lesezeichendatenbank</translation>
    </message>
    <message>
        <source>a Firefox bookmark database</source>
        <translation>eine Firefox-Lesezeichendatenbank</translation>
    </message>
    <message>
        <source>it is a pipe, not a file</source>
        <translation>sie ist eine Pipe, keine reguläre Datei</translation>
    </message>
    <message>
        <source>it is a device, not a file</source>
        <translation>sie ist ein Gerät, keine reguläre Datei</translation>
    </message>
    <message>
        <source>it is a socket, not a file</source>
        <translation>sie ist ein Socket, keine reguläre Datei</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>sie ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>no temporary folder for a copy: %1</source>
        <translation>kein temporärer Ordner für eine Kopie: %1</translation>
    </message>
    <message>
        <source>it holds a view (%1), which Firefox&apos;s databases do not</source>
        <translation>sie enthält eine Sicht (%1), die Firefox-Datenbanken nicht enthalten</translation>
    </message>
    <message>
        <source>it holds a view (%1), which Chromium&apos;s databases do not</source>
        <translation>sie enthält eine Sicht (%1), die Chromium-Datenbanken nicht enthalten</translation>
    </message>
    <message>
        <source>it holds a trigger (%1), which Firefox&apos;s databases do not</source>
        <translation>sie enthält einen Trigger (%1), den Firefox-Datenbanken nicht enthalten</translation>
    </message>
    <message>
        <source>it holds a trigger (%1), which Chromium&apos;s databases do not</source>
        <translation>sie enthält einen Trigger (%1), den Chromium-Datenbanken nicht enthalten</translation>
    </message>
    <message>
        <source>it has no table %1</source>
        <translation>sie hat keine Tabelle %1</translation>
    </message>
    <message>
        <source>its %1 is a virtual table, not a table of rows</source>
        <translation>ihre %1 ist eine virtuelle Tabelle, keine Tabelle mit Zeilen</translation>
    </message>
    <message>
        <source>its column %1.%2 is computed, not stored</source>
        <translation>ihre Spalte %1.%2 wird berechnet, nicht gespeichert</translation>
    </message>
    <message>
        <source>its table %1 has no column %2</source>
        <translation>ihrer Tabelle %1 fehlt die Spalte %2</translation>
    </message>
    <message>
        <source>it holds more than %1 rows</source>
        <translation>sie enthält mehr als %1 Zeilen</translation>
    </message>
    <message>
        <source>reading it took more than %1 seconds</source>
        <translation>das Lesen dauerte mehr als %1 Sekunden</translation>
    </message>
    <message>
        <source>it is not an SQLite database</source>
        <translation>sie ist keine SQLite-Datenbank</translation>
    </message>
    <message>
        <source>%1 at byte %2</source>
        <translation>%1 bei Byte %2</translation>
    </message>
    <message>
        <source>it has no bookmark roots</source>
        <translation>sie hat keine Lesezeichen-Wurzelordner</translation>
    </message>
    <message>
        <source>it has no bookmark root</source>
        <translation>sie hat keinen Lesezeichen-Wurzelordner</translation>
    </message>
    <message>
        <source>its root element is &lt;%1&gt;, not &lt;xbel&gt;</source>
        <translation>ihr Wurzelelement ist &lt;%1&gt;, nicht &lt;xbel&gt;</translation>
    </message>
    <message>
        <source>it is empty</source>
        <translation>sie ist leer</translation>
    </message>
    <message>
        <source>line %1, column %2</source>
        <translation>Zeile %1, Spalte %2</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>it is neither a bookmark file (HTML), XBEL, a Chromium Bookmarks file nor a Firefox places.sqlite</source>
        <translation>sie ist weder eine Lesezeichendatei (HTML) noch XBEL, eine Chromium-Datei „Bookmarks“ oder eine Firefox-Datei places.sqlite</translation>
    </message>
    <message>
        <source>Imported %1 and %2 from &quot;%3&quot;.</source>
        <translation>%1 und %2 aus „%3“ importiert.</translation>
    </message>
    <message>
        <source>link</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>links</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>without a scheme: %1</source>
        <translation>ohne Schema: %1</translation>
    </message>
    <message>
        <source>
Not imported: %1 (%2).</source>
        <translation>
Nicht importiert: %1 (%2).</translation>
    </message>
    <message>
        <source>link to a script, a browser&apos;s own page or nowhere</source>
        <translation>Link auf ein Skript, eine browsereigene Seite oder nirgendwohin</translation>
    </message>
    <message>
        <source>links to scripts, browsers&apos; own pages or nowhere</source>
        <translation>Links auf Skripte, browsereigene Seiten oder nirgendwohin</translation>
    </message>
    <message>
        <source>
%1 nested more than %2 levels deep: their entries were put one level up.</source>
        <translation>
%1 mehr als %2 Ebenen tief verschachtelt: Ihre Einträge wurden eine Ebene höher gesetzt.</translation>
    </message>
    <message>
        <source>folder was</source>
        <translation>Ordner war</translation>
    </message>
    <message>
        <source>folders were</source>
        <translation>Ordner waren</translation>
    </message>
    <message>
        <source>
Site icons that could not be read were left out: %1; their links were kept.</source>
        <translation>
Nicht lesbare Website-Symbole wurden weggelassen: %1; ihre Links wurden übernommen.</translation>
    </message>
    <message>
        <source>site icon</source>
        <translation>Website-Symbol</translation>
    </message>
    <message>
        <source>site icons</source>
        <translation>Website-Symbole</translation>
    </message>
    <message>
        <source>it is too large</source>
        <translation>sie ist zu groß</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>sie ist ein Ordner</translation>
    </message>
    <message>
        <source>it does not fit in memory</source>
        <translation>sie passt nicht in den Speicher</translation>
    </message>
    <message>
        <source>it could not be read</source>
        <translation>sie konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>
Site icons were not imported from &quot;%1&quot;: %2.</source>
        <translation>
Website-Symbole wurden nicht aus „%1“ importiert: %2.</translation>
    </message>
    <message>
        <source>Cannot merge %1:
%2</source>
        <translation>%1 kann nicht zusammengeführt werden:
%2</translation>
    </message>
    <message>
        <source>The merge base of %1 could not be kept: %2. A later merge of it compares only two versions.</source>
        <translation>Die Vergleichsgrundlage von %1 konnte nicht aufbewahrt werden: %2. Ein späteres Zusammenführen vergleicht nur zwei Fassungen.</translation>
    </message>
    <message>
        <source>%1 was changed by another program, and this window holds unsaved changes. Merge the other program&apos;s changes into this notebook?</source>
        <translation>%1 wurde von einem anderen Programm geändert, und dieses Fenster enthält ungespeicherte Änderungen. Die Änderungen des anderen Programms in dieses Notizbuch übernehmen?</translation>
    </message>
    <message>
        <source>The conflicting copy %1 is merged into this notebook. Move the copy to the trash?</source>
        <translation>Die Konfliktkopie %1 ist in dieses Notizbuch übernommen. Die Kopie in den Papierkorb verschieben?</translation>
    </message>
    <message>
        <source>The conflicting copy %1 could not be moved to the trash. Delete it for good?</source>
        <translation>Die Konfliktkopie %1 konnte nicht in den Papierkorb verschoben werden. Endgültig löschen?</translation>
    </message>
    <message>
        <source>The conflicting copy %1 could not be removed.</source>
        <translation>Die Konfliktkopie %1 konnte nicht entfernt werden.</translation>
    </message>
    <message>
        <source>The quotation mark is not closed.</source>
        <translation>Das Anführungszeichen ist nicht geschlossen.</translation>
    </message>
    <message>
        <source>The parenthesis is not closed.</source>
        <translation>Die Klammer ist nicht geschlossen.</translation>
    </message>
    <message>
        <source>The parentheses hold nothing.</source>
        <translation>Die Klammern enthalten nichts.</translation>
    </message>
    <message>
        <source>A term is missing here: OR needs one on each side, a minus one after it.</source>
        <translation>Hier fehlt ein Suchbegriff: OR braucht auf jeder Seite einen, ein Minus einen danach.</translation>
    </message>
    <message>
        <source>The term needs a value right after its colon.</source>
        <translation>Der Suchbegriff braucht direkt nach seinem Doppelpunkt einen Wert.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a value this term knows (status: dead, failing, moved, ok or unchecked; is: duplicate).</source>
        <translation>„%1“ ist kein Wert, den dieser Suchbegriff kennt (status: dead, failing, moved, ok oder unchecked; is: duplicate).</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is neither a date (2024-01-31, 2024-01, 2024) nor an age (12h, 30d, 2w, 6m, 1y), with &lt; or &gt; before it if wanted.</source>
        <translation>„%1“ ist weder ein Datum (2024-01-31, 2024-01, 2024) noch ein Alter (12h, 30d, 2w, 6m, 1y), auf Wunsch mit &lt; oder &gt; davor.</translation>
    </message>
    <message>
        <source>The regular expression is not valid: %1</source>
        <translation>Der reguläre Ausdruck ist ungültig: %1</translation>
    </message>
    <message>
        <source>The parentheses are nested too deep.</source>
        <translation>Die Klammern sind zu tief verschachtelt.</translation>
    </message>
</context>
<context>
    <name>RecoveryCommands</name>
    <message>
        <source>Restore Backup</source>
        <translation>Sicherungskopie wiederherstellen</translation>
    </message>
    <message>
        <source>Backups of %1, newest first:</source>
        <translation>Sicherungskopien von %1, die neueste zuerst:</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Recover</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Discard</source>
        <translation>&amp;Verwerfen</translation>
    </message>
    <message>
        <source>&amp;Not Now</source>
        <translation>&amp;Nicht jetzt</translation>
    </message>
    <message>
        <source>&amp;Overwrite it</source>
        <translation>&amp;Überschreiben</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Ja</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Nein</translation>
    </message>
    <message>
        <source>There are no unsaved changes to recover: every notebook was saved or closed in order, or is open in a window.</source>
        <translation>Es gibt keine ungespeicherten Änderungen wiederherzustellen: Jedes Notizbuch wurde gespeichert oder ordnungsgemäß geschlossen oder ist in einem Fenster geöffnet.</translation>
    </message>
    <message>
        <source>&amp;Merge</source>
        <translation>&amp;Zusammenführen</translation>
    </message>
</context>
<context>
    <name>SpeedBarCustomizeDialog</name>
    <message>
        <source>Customize Toolbar</source>
        <translation>Werkzeugleiste anpassen</translation>
    </message>
    <message>
        <source>To show an item on the toolbar, drag it from the list onto the bar. To hide an item, drag its button off the bar.</source>
        <translation>Um ein Element auf der Werkzeugleiste zu zeigen, ziehen Sie es aus der Liste auf die Leiste. Um ein Element auszublenden, ziehen Sie seine Schaltfläche von der Leiste.</translation>
    </message>
    <message>
        <source>&amp;Categories:</source>
        <translation>&amp;Kategorien:</translation>
    </message>
    <message>
        <source>C&amp;ommands:</source>
        <translation>B&amp;efehle:</translation>
    </message>
</context>
<context>
    <name>StepTexts</name>
    <message>
        <source>Add %1</source>
        <translation>%1 hinzufügen</translation>
    </message>
    <message>
        <source>Edit %1</source>
        <translation>%1 bearbeiten</translation>
    </message>
    <message>
        <source>Delete %1</source>
        <translation>%1 löschen</translation>
    </message>
    <message>
        <source>Move %1</source>
        <translation>%1 verschieben</translation>
    </message>
    <message>
        <source>Rename %1</source>
        <translation>%1 umbenennen</translation>
    </message>
    <message>
        <source>Delete %1 nodes</source>
        <translation>%1 Einträge löschen</translation>
    </message>
    <message>
        <source>Change the address of %1</source>
        <translation>Adresse von %1 ändern</translation>
    </message>
    <message>
        <source>Change %1 addresses</source>
        <translation>%1 Adressen ändern</translation>
    </message>
    <message>
        <source>Cut %1</source>
        <translation>%1 ausschneiden</translation>
    </message>
    <message>
        <source>Paste %1</source>
        <translation>%1 einfügen</translation>
    </message>
    <message>
        <source>Paste %1 nodes</source>
        <translation>%1 Einträge einfügen</translation>
    </message>
    <message>
        <source>Drop %1</source>
        <translation>%1 ablegen</translation>
    </message>
    <message>
        <source>Drop %1 nodes</source>
        <translation>%1 Einträge ablegen</translation>
    </message>
    <message>
        <source>Import Bookmarks</source>
        <translation>Lesezeichen importieren</translation>
    </message>
    <message>
        <source>Fetch Site Icons</source>
        <translation>Website-Symbole holen</translation>
    </message>
    <message>
        <source>Rename Tag %1</source>
        <translation>Schlagwort %1 umbenennen</translation>
    </message>
    <message>
        <source>Merge Tags into %1</source>
        <translation>Schlagwörter zu %1 zusammenführen</translation>
    </message>
    <message>
        <source>Tag %1</source>
        <translation>Schlagwort %1 vergeben</translation>
    </message>
    <message>
        <source>Convert &quot;Tags:&quot; Lines</source>
        <translation>Zeilen &quot;Tags:&quot; umwandeln</translation>
    </message>
    <message>
        <source>Save Smart Folder %1</source>
        <translation>Suchordner %1 speichern</translation>
    </message>
    <message>
        <source>Rename Smart Folder %1</source>
        <translation>Suchordner %1 umbenennen</translation>
    </message>
    <message>
        <source>Edit Smart Folder %1</source>
        <translation>Suchordner %1 bearbeiten</translation>
    </message>
    <message>
        <source>Delete Smart Folder %1</source>
        <translation>Suchordner %1 löschen</translation>
    </message>
    <message>
        <source>Check Links</source>
        <translation>Links prüfen</translation>
    </message>
    <message>
        <source>Use the Archived Copy for %1</source>
        <translation>Archivierte Kopie für %1 verwenden</translation>
    </message>
    <message>
        <source>Use Archived Copies for %1 items</source>
        <translation>Archivierte Kopien für %1 Einträge verwenden</translation>
    </message>
    <message>
        <source>Merge %1</source>
        <translation>%1 zusammenführen</translation>
    </message>
    <message>
        <source>Keep Mine of %1</source>
        <translation>Meine Fassung von %1 behalten</translation>
    </message>
    <message>
        <source>Take Theirs of %1</source>
        <translation>Andere Fassung von %1 übernehmen</translation>
    </message>
    <message>
        <source>Keep Both of %1</source>
        <translation>Beide Fassungen von %1 behalten</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Linquary</source>
        <translation>Linquary</translation>
    </message>
    <message>
        <source>A notebook of Internet addresses</source>
        <translation>Ein Notizbuch für Internetadressen</translation>
    </message>
    <message>
        <source>Version %1 </source>
        <translation>Version %1 </translation>
    </message>
    <message>
        <source>Written by the Linquary developers</source>
        <translation>Geschrieben von den Linquary-Entwicklern</translation>
    </message>
</context>
<context>
    <name>TListForm</name>
    <message>
        <source>Linquary - List</source>
        <translation>Linquary - Liste</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>URL Address</source>
        <translation>URL-Adresse</translation>
    </message>
    <message>
        <source>URL Address Type</source>
        <translation>Art der URL-Adresse</translation>
    </message>
    <message>
        <source>Comments</source>
        <translation>Kommentare</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Schlagwörter</translation>
    </message>
    <message>
        <source>Tags, separated by commas</source>
        <translation>Schlagwörter, durch Kommas getrennt</translation>
    </message>
    <message>
        <source>Added</source>
        <translation>Hinzugefügt</translation>
    </message>
    <message>
        <source>Changed</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>Last Opened</source>
        <translation>Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>OK, checked %1</source>
        <translation>OK, geprüft %1</translation>
    </message>
    <message>
        <source>Moved, checked %1</source>
        <translation>Verschoben, geprüft %1</translation>
    </message>
    <message>
        <source>Failing since %1 (%2)</source>
        <translation>Fehlerhaft seit %1 (%2)</translation>
    </message>
    <message>
        <source>Dead since %1 (%2)</source>
        <translation>Tot seit %1 (%2)</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Re-Open</source>
        <translation>Erneut öffnen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>&amp;Save As</source>
        <translation>Speichern &amp;unter</translation>
    </message>
    <message>
        <source>&amp;Connect</source>
        <translation>&amp;Verbinden</translation>
    </message>
    <message>
        <source>&amp;Customize Toolbar...</source>
        <translation>&amp;Werkzeugleiste anpassen...</translation>
    </message>
    <message>
        <source>&amp;Import Bookmarks...</source>
        <translation>Lesezeichen &amp;importieren...</translation>
    </message>
    <message>
        <source>E&amp;xport Bookmarks...</source>
        <translation>Lesezeichen e&amp;xportieren...</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Add New Item</source>
        <translation>Neuen Eintrag &amp;hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>&amp;Find...</source>
        <translation>&amp;Suchen...</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Exit|</source>
        <translation>Ende|</translation>
    </message>
    <message>
        <source>Open|</source>
        <translation>Öffnen|</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Sichern</translation>
    </message>
    <message>
        <source>Save|</source>
        <translation>Sichern|</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Aufrufen</translation>
    </message>
    <message>
        <source>Connect|</source>
        <translation>Aufrufen|</translation>
    </message>
    <message>
        <source>Delete
Item</source>
        <translation>Eintrag
löschen</translation>
    </message>
    <message>
        <source>Delete Notebook Item</source>
        <translation>Notizbucheintrag löschen</translation>
    </message>
    <message>
        <source>Delete Notebook Item|</source>
        <translation>Notizbucheintrag löschen|</translation>
    </message>
    <message>
        <source>New
Item</source>
        <translation>Neuer
Eintrag</translation>
    </message>
    <message>
        <source>Add Notebook Item</source>
        <translation>Notizbucheintrag hinzufügen</translation>
    </message>
    <message>
        <source>Add Notebook Item|</source>
        <translation>Notizbucheintrag hinzufügen|</translation>
    </message>
    <message>
        <source>Edit
Item</source>
        <translation>Eintrag
ändern</translation>
    </message>
    <message>
        <source>Edit Notebook Item</source>
        <translation>Notizbucheintrag ändern</translation>
    </message>
    <message>
        <source>Edit Notebook Item|</source>
        <translation>Notizbucheintrag ändern|</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>The item &quot;%1&quot; has no %2: its entry in the notebook is incomplete</source>
        <translation>Dem Eintrag „%1“ fehlt die %2: Sein Datensatz im Notizbuch ist unvollständig</translation>
    </message>
    <message>
        <source>address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>address type</source>
        <translation>Adressart</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>No Browser  ... !!</source>
        <translation>Kein Browser  ... !!</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>E&amp;xtras</translation>
    </message>
    <message>
        <source>Restore &amp;Backup...</source>
        <translation>Sicherungs&amp;kopie wiederherstellen...</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Umbenennen</translation>
    </message>
    <message>
        <source>Check &amp;Links...</source>
        <translation>&amp;Links prüfen...</translation>
    </message>
    <message>
        <source>Find &amp;Duplicates...</source>
        <translation>&amp;Doppelte Adressen suchen...</translation>
    </message>
    <message>
        <source>Copy Addre&amp;ss</source>
        <translation>Ad&amp;resse kopieren</translation>
    </message>
    <message>
        <source>Check Links &amp;Below the Selection...</source>
        <translation>Links &amp;unterhalb der Auswahl prüfen...</translation>
    </message>
    <message>
        <source>File Menu</source>
        <translation>Menü Datei</translation>
    </message>
    <message>
        <source>Edit Menu</source>
        <translation>Menü Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Recover Unsaved Changes...</source>
        <translation>Ungespeicherte Änderungen wieder&amp;herstellen...</translation>
    </message>
    <message>
        <source>The item has no address.</source>
        <translation>Der Eintrag hat keine Adresse.</translation>
    </message>
    <message>
        <source>The desktop&apos;s opener could not be started.</source>
        <translation>Das Öffnungsprogramm des Desktops konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>The desktop has no program for this address.</source>
        <translation>Der Desktop hat kein Programm für diese Adresse.</translation>
    </message>
    <message>
        <source>The desktop&apos;s opener refused it (%1).</source>
        <translation>Das Öffnungsprogramm des Desktops hat sie abgelehnt (%1).</translation>
    </message>
    <message>
        <source>Address: %1
%2</source>
        <translation>Adresse: %1
%2</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>Show &amp;Site Icons</source>
        <translation>&amp;Website-Symbole anzeigen</translation>
    </message>
    <message>
        <source>Fetch Site &amp;Icons...</source>
        <translation>Website-&amp;Symbole holen...</translation>
    </message>
    <message>
        <source>&amp;Merge...</source>
        <translation>&amp;Zusammenführen...</translation>
    </message>
    <message>
        <source>Copy As &amp;Markdown</source>
        <translation>Als &amp;Markdown kopieren</translation>
    </message>
    <message>
        <source>Show &amp;Tags</source>
        <translation>&amp;Schlagwörter anzeigen</translation>
    </message>
    <message>
        <source>Save Search as S&amp;mart Folder...</source>
        <translation>Suche als Such&amp;ordner speichern...</translation>
    </message>
    <message>
        <source>Convert &quot;&amp;Tags:&quot; Lines</source>
        <translation>Zeilen &quot;&amp;Tags:&quot; in Schlagwörter umwandeln</translation>
    </message>
</context>
<context>
    <name>TStructuredStorage</name>
    <message>
        <source>The operation succeeded.</source>
        <translation>Der Vorgang ist gelungen.</translation>
    </message>
    <message>
        <source>The end of the data was reached.</source>
        <translation>Das Ende der Daten wurde erreicht.</translation>
    </message>
    <message>
        <source>The operation is not possible here.</source>
        <translation>Der Vorgang ist hier nicht möglich.</translation>
    </message>
    <message>
        <source>The file or element does not exist.</source>
        <translation>Die Datei oder das Element existiert nicht.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>Der Ordner existiert nicht.</translation>
    </message>
    <message>
        <source>Access is denied.</source>
        <translation>Der Zugriff wurde verweigert.</translation>
    </message>
    <message>
        <source>The element is not open.</source>
        <translation>Das Element ist nicht geöffnet.</translation>
    </message>
    <message>
        <source>There is not enough memory.</source>
        <translation>Der Speicher reicht nicht.</translation>
    </message>
    <message>
        <source>No element was given.</source>
        <translation>Es wurde kein Element angegeben.</translation>
    </message>
    <message>
        <source>The file could not be written.</source>
        <translation>Die Datei konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The file could not be read.</source>
        <translation>Die Datei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The file is in use by another program.</source>
        <translation>Die Datei wird von einem anderen Programm benutzt.</translation>
    </message>
    <message>
        <source>The file could not be locked.</source>
        <translation>Die Datei konnte nicht gesperrt werden.</translation>
    </message>
    <message>
        <source>The file is not a compound file.</source>
        <translation>Die Datei ist keine Verbunddatei.</translation>
    </message>
    <message>
        <source>An argument is not valid.</source>
        <translation>Ein Argument ist ungültig.</translation>
    </message>
    <message>
        <source>There is not enough space on the disk.</source>
        <translation>Auf dem Datenträger ist nicht genug Platz.</translation>
    </message>
    <message>
        <source>The name is not valid: at most 31 characters, without / \ : or !.</source>
        <translation>Der Name ist ungültig: höchstens 31 Zeichen, ohne / \ : oder !.</translation>
    </message>
    <message>
        <source>The access mode is not supported.</source>
        <translation>Die Zugriffsart wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>The file has been closed.</source>
        <translation>Die Datei wurde geschlossen.</translation>
    </message>
    <message>
        <source>The file is damaged.</source>
        <translation>Die Datei ist beschädigt.</translation>
    </message>
</context>
<context>
    <name>TagCommands</name>
    <message>
        <source>Tags</source>
        <translation>Schlagwörter</translation>
    </message>
    <message>
        <source>Recently Added</source>
        <translation>Kürzlich hinzugefügt</translation>
    </message>
    <message>
        <source>Recently Opened</source>
        <translation>Kürzlich geöffnet</translation>
    </message>
    <message>
        <source>Dead Links</source>
        <translation>Tote Links</translation>
    </message>
    <message>
        <source>Rename Tag</source>
        <translation>Schlagwort umbenennen</translation>
    </message>
    <message>
        <source>New name of the tag %1:</source>
        <translation>Neuer Name des Schlagworts %1:</translation>
    </message>
    <message numerus="yes">
        <source>Renamed the tag %1 to %2 on %n item(s).</source>
        <translation>
            <numerusform>Das Schlagwort %1 heißt nun bei %n Eintrag %2.</numerusform>
            <numerusform>Das Schlagwort %1 heißt nun bei %n Einträgen %2.</numerusform>
        </translation>
    </message>
    <message>
        <source>Merge Tags</source>
        <translation>Schlagwörter zusammenführen</translation>
    </message>
    <message>
        <source>The tags %1 become:</source>
        <translation>Die Schlagwörter %1 werden zu:</translation>
    </message>
    <message numerus="yes">
        <source>Merged %n tag(s) into %1.</source>
        <translation>
            <numerusform>%n Schlagwort zu %1 zusammengeführt.</numerusform>
            <numerusform>%n Schlagwörter zu %1 zusammengeführt.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) changed.</source>
        <translation>
            <numerusform>%n Eintrag geändert.</numerusform>
            <numerusform>%n Einträge geändert.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 already has the tag %2.</source>
        <translation>%1 hat das Schlagwort %2 schon.</translation>
    </message>
    <message>
        <source>No item has a &quot;Tags:&quot; comment line to convert.</source>
        <translation>Kein Eintrag hat eine Kommentarzeile &quot;Tags:&quot; zum Umwandeln.</translation>
    </message>
    <message numerus="yes">
        <source>The &quot;Tags:&quot; lines of %n item(s) became tags.</source>
        <translation>
            <numerusform>Die Zeilen &quot;Tags:&quot; von %n Eintrag wurden zu Schlagwörtern.</numerusform>
            <numerusform>Die Zeilen &quot;Tags:&quot; von %n Einträgen wurden zu Schlagwörtern.</numerusform>
        </translation>
    </message>
    <message>
        <source>Type a search in the find field first; the smart folder keeps it and lists what it finds.</source>
        <translation>Geben Sie zuerst eine Suche in das Suchfeld ein; der Suchordner behält sie und zeigt, was sie findet.</translation>
    </message>
    <message>
        <source>Save Search as Smart Folder</source>
        <translation>Suche als Suchordner speichern</translation>
    </message>
    <message>
        <source>Name of the smart folder for %1:</source>
        <translation>Name des Suchordners für %1:</translation>
    </message>
    <message>
        <source>There is already a smart folder named %1, or the name is too long</source>
        <translation>Es gibt schon einen Suchordner namens %1, oder der Name ist zu lang</translation>
    </message>
    <message>
        <source>Rename Smart Folder</source>
        <translation>Suchordner umbenennen</translation>
    </message>
    <message>
        <source>New name of the smart folder %1:</source>
        <translation>Neuer Name des Suchordners %1:</translation>
    </message>
    <message>
        <source>Edit Smart Folder</source>
        <translation>Suchordner bearbeiten</translation>
    </message>
    <message>
        <source>Search of the smart folder %1:</source>
        <translation>Suche des Suchordners %1:</translation>
    </message>
    <message>
        <source>The search of the smart folder %1 is too long</source>
        <translation>Die Suche des Suchordners %1 ist zu lang</translation>
    </message>
    <message>
        <source>The find field&apos;s search hides %1; clear the field to see it in the tree.</source>
        <translation>Die Suche im Suchfeld blendet %1 aus; leeren Sie das Feld, um es im Baum zu sehen.</translation>
    </message>
    <message numerus="yes">
        <source>%n smart folder(s) of %1 could not be read and were left out.</source>
        <translation>
            <numerusform>%n Suchordner von %1 konnte nicht gelesen werden und wurde weggelassen.</numerusform>
            <numerusform>%n Suchordner von %1 konnten nicht gelesen werden und wurden weggelassen.</numerusform>
        </translation>
    </message>
    <message>
        <source>The smart folders of %1 could not be read; the notebook opened without them.</source>
        <translation>Die Suchordner von %1 konnten nicht gelesen werden; das Notizbuch wurde ohne sie geöffnet.</translation>
    </message>
</context>
<context>
    <name>TagsPanel</name>
    <message>
        <source>Click a tag to find its items; drop items on a tag to give it to them.</source>
        <translation>Klicken Sie auf ein Schlagwort, um seine Einträge zu finden; ziehen Sie Einträge auf ein Schlagwort, um es ihnen zu geben.</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>&amp;Find Items with This Tag</source>
        <translation>Einträge mit diesem Schlagwort &amp;finden</translation>
    </message>
    <message>
        <source>&amp;Rename Tag...</source>
        <translation>Schlagwort &amp;umbenennen...</translation>
    </message>
    <message>
        <source>&amp;Merge Selected Tags...</source>
        <translation>Ausgewählte Schlagwörter &amp;zusammenführen...</translation>
    </message>
    <message>
        <source>&amp;Rename Smart Folder...</source>
        <translation>Suchordner &amp;umbenennen...</translation>
    </message>
    <message>
        <source>&amp;Edit Smart Folder...</source>
        <translation>Suchordner &amp;bearbeiten...</translation>
    </message>
    <message>
        <source>&amp;Delete Smart Folder</source>
        <translation>Suchordner &amp;löschen</translation>
    </message>
</context>
<context>
    <name>ToolsCommands</name>
    <message>
        <source>Every web item of the notebook has its site icon already.</source>
        <translation>Jeder Web-Eintrag des Notizbuchs hat sein Website-Symbol schon.</translation>
    </message>
    <message>
        <source>Every web item of &quot;%1&quot; has its site icon already.</source>
        <translation>Jeder Web-Eintrag von „%1“ hat sein Website-Symbol schon.</translation>
    </message>
    <message>
        <source>Fetching site icons...</source>
        <translation>Website-Symbole werden geholt...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Fetch Site Icons</source>
        <translation>Website-Symbole holen</translation>
    </message>
    <message>
        <source>Fetching site icons: %1 of %2 items...</source>
        <translation>Website-Symbole werden geholt: %1 von %2 Einträgen...</translation>
    </message>
    <message numerus="yes">
        <source>... and %n more</source>
        <translation>
            <numerusform>... und %n weiterer</numerusform>
            <numerusform>... und %n weitere</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n site icon fetched</source>
        <translation>
            <numerusform>%n Website-Symbol geholt</numerusform>
            <numerusform>%n Website-Symbole geholt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n site icons fetched</source>
        <translation>
            <numerusform>%n Website-Symbol geholt</numerusform>
            <numerusform>%n Website-Symbole geholt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not found</source>
        <translation>
            <numerusform>%n nicht gefunden</numerusform>
            <numerusform>%n nicht gefunden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not asked for (cancelled)</source>
        <translation>
            <numerusform>%n nicht angefragt (abgebrochen)</numerusform>
            <numerusform>%n nicht angefragt (abgebrochen)</numerusform>
        </translation>
    </message>
    <message>
        <source>Cannot open the archived copy &quot;%1&quot;.</source>
        <translation>Die archivierte Kopie &quot;%1&quot; kann nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>TreeContextMenu</name>
    <message>
        <source>Co&amp;nnect</source>
        <translation>&amp;Verbinden</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>A notebook of Internet addresses.</source>
        <translation>Ein Notizbuch für Internetadressen.</translation>
    </message>
    <message>
        <source>The notebook (.lqy) to open.</source>
        <translation>Das zu öffnende Notizbuch (.lqy).</translation>
    </message>
    <message>
        <source>[notebook]</source>
        <translation>[Notizbuch]</translation>
    </message>
    <message>
        <source>give at most one notebook</source>
        <translation>höchstens ein Notizbuch angeben</translation>
    </message>
</context>
</TS>
