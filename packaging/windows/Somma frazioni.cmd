@echo off
rem Opens somma-frazioni in its own console window, set to code page 1252 first: the program
rem writes its texts in Windows-1252, and an Italian console starts in code page 850, where the
rem accented letter of the result would show as another one.
title Somma frazioni
chcp 1252 >nul
"%~dp0somma-frazioni.exe"
