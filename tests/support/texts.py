"""The program's own texts, as the suites expect them byte for byte: the prompts and the result's
prefix on standard output (Windows-1252: the è is the one byte 0xE8), and its lines on standard
error, or their starts where the system's reason follows in parentheses."""

P1 = b"Inserisci il primo numeratore: "
P2 = b"Inserisci il primo denominatore: "
P3 = b"Inserisci il secondo numeratore: "
P4 = b"Inserisci il secondo denominatore: "
RESULT = b"La somma delle frazioni inserite \xe8: "

NOT_A_NUMBER = (b"Valore non valido: qui serve un numero intero, senza virgola e senza barra "
                b"(per esempio 12 o -3).")
INPUT_ENDED = b"Errore: l'input termina prima che siano stati letti tutti e quattro i numeri."
READ_FAILED = b"Errore: impossibile leggere lo standard input ("
WRITE_FAILED = b"Errore: impossibile scrivere sullo standard output ("
KEY_WAIT_FAILED = b"Attenzione: impossibile attendere la pressione di un tasto sul terminale ("
