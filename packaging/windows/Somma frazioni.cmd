@echo off
rem Opens somma-frazioni in its own console window, set to code page 1252 first: the program
rem writes its texts in Windows-1252, and an Italian console starts in code page 850, where the
rem accented letter of the result would show as another one. Started from a command prompt, it
rem gives the prompt back the code page it had when the program ends: the last number of chcp's
rem line, whose words are in the language of Windows ("Tabella codici attiva: 850", and in German
rem "Aktive Codepage: 850.", with a full stop). chcp is named by its full path: cmd looks for a
rem bare command in the current folder first, and a chcp.bat beside this file would run instead.
setlocal
title Somma frazioni
set "codepage="
for /f "delims=" %%l in ('"%SystemRoot%\System32\chcp.com"') do for %%w in (%%l) do set "codepage=%%w"
"%SystemRoot%\System32\chcp.com" 1252 >nul
"%~dp0somma-frazioni.exe"
set "status=%errorlevel%"
if defined codepage "%SystemRoot%\System32\chcp.com" %codepage:.=% >nul
exit /b %status%
