// How a sum was found, in words and as a picture of its parts, from the outcome that the program
// hands the page after its result line (src/dialogue/console/console_web.cpp): the fractions as
// it read them, the numbers its search tested, each fraction over the common denominator; beside
// them the school's way (the multiples of the larger denominator, the m.c.m., the sum in lowest
// terms). No page here: console-view.js shows what workingOf returns; working_test.mjs reads it.
//
// Every figure is the program's, as decimal text (a scaled numerator may pass 2^53, where a
// number is no longer exact). What is derived is within 32 bits (each factor, the numbers
// counted, the multiples) or an exact BigInt (the sum in lowest terms, the common multiple past
// the limit).
//
// A formula is never cut: its spaces are no-break spaces, and a line breaks only at a plain
// space, before the "=" of a chain (or after the "+" of the two fractions added). Figures of five
// digits or more are grouped in threes with a narrow no-break space.
//
// A classic script, as every script of the page (see line-discipline.js): in a page it defines
// self.sommaWorking; under node, its exports.
(function (exports) {
  "use strict";

  // The largest whole number the program computes with: where its search stops.
  const LIMIT = "2147483647";
  // A count or a list of multiples is listed whole up to this many numbers; beyond, its first
  // three and its last.
  const LISTED_IN_FULL = 6;
  const LISTED_FIRST = 3;
  // A picture where the parts can still be told apart on a phone: at most this many parts in a
  // whole, and each fraction (and the sum) at most this many wholes.
  const MOST_PARTS = 24;
  const MOST_WHOLES = 3;
  const NO_BREAK = "\u00a0";
  const NARROW_NO_BREAK = "\u202f";

  // A number as a teacher writes it: a minus sign, not a hyphen, and from five digits on its
  // digits in groups of three.
  function written(number) {
    const text = String(number);
    const digits = text.replace(/^-/, "");
    const grouped = digits.length < 5 ? digits
      : digits.replace(/\B(?=(\d{3})+$)/g, NARROW_NO_BREAK);
    return (text.startsWith("-") ? "\u2212" : "") + grouped;
  }

  function fraction(numerator, denominator) {
    return `${written(numerator)}/${written(denominator)}`;
  }

  // The pieces of a formula, one no-break space between each two: 6 : 2, 1 × 3.
  function formula(...pieces) {
    return pieces.join(NO_BREAK);
  }

  // A chain of equalities, which may break before each "=" and nowhere else.
  function chain(...sides) {
    return sides.join(` =${NO_BREAK}`);
  }

  // A negative number in brackets where it stands as a factor or a term: (−7) × 2, 9/12 + (−2/12).
  function bracketed(number, shown = written(number)) {
    return String(number).startsWith("-") ? `(${shown})` : shown;
  }

  // The first numbers of a list and its last, or all of them when they are few, as the board
  // shows them: `count` numbers, the i-th of them `at(i)`, counted from 0.
  function listed(count, at) {
    if (count <= LISTED_IN_FULL) {
      return Array.from({ length: count }, (_, i) => written(at(i))).join(", ");
    }
    const first = Array.from({ length: LISTED_FIRST }, (_, i) => written(at(i)));
    return `${first.join(", ")}, \u2026, ${written(at(count - 1))}`;
  }

  // How many there are of something, the figure kept with its word.
  function counted(count, one, many) {
    return `${written(count)}${NO_BREAK}${count === 1 ? one : many}`;
  }

  function greatestCommonDivisor(a, b) {
    let [x, y] = [a < 0n ? -a : a, b];
    while (y !== 0n) {
      [x, y] = [y, x % y];
    }
    return x;
  }

  // The numbers the program tested, from the larger denominator on, and the way taught at school:
  // the multiples of the larger denominator, up to the common one.
  function search(outcome, larger, smaller) {
    const { sum } = outcome;
    const tested = Number(outcome.candidatesTested);
    if (sum && tested === 1) {
      return ["Il programma conta a partire dal denominatore pi\u00f9 grande, " +
              `${written(larger)}, che \u00e8 gi\u00e0 divisibile per ${written(smaller)} ` +
              "(1 numero provato)."];
    }
    const lines = [
      "Il programma conta a partire dal denominatore pi\u00f9 grande, " +
      `${written(larger)}, finch\u00e9 non trova un numero divisibile sia per ` +
      `${written(outcome.firstDenominator)} sia per ${written(outcome.secondDenominator)}: ` +
      `${listed(tested, (i) => larger + i)} ` +
      `(${counted(tested, "numero provato", "numeri provati")}).`,
    ];
    if (sum) {
      const multiples = Number(sum.commonDenominator) / larger;
      const shortened = multiples > LISTED_IN_FULL ? ` (${counted(multiples, "", "multipli")})`
        : "";
      lines.push(`Sul quaderno basta provare i multipli di ${written(larger)}, il denominatore ` +
                 `pi\u00f9 grande: ${listed(multiples, (i) => larger * (i + 1))}${shortened}.`);
    }
    return lines;
  }

  // Where the program stops: the common multiple exists, past the largest number it can use.
  function tooLarge(outcome) {
    const first = BigInt(outcome.firstDenominator);
    const second = BigInt(outcome.secondDenominator);
    const common = (first * second) / greatestCommonDivisor(first, second);
    return [
      `Il conteggio si ferma a ${written(LIMIT)}, il numero intero pi\u00f9 grande che il ` +
      "programma pu\u00f2 usare (32 bit): fino a quel numero nessuno \u00e8 divisibile per " +
      "entrambi i denominatori.",
      "Il denominatore comune esiste: " +
      `${chain(`m.c.m.(${written(first)},${NO_BREAK}${written(second)})`, written(common))}, ` +
      `pi\u00f9 grande di ${written(LIMIT)}, e il programma non pu\u00f2 calcolare la somma.`,
    ];
  }

  // A fraction over the common denominator, and why: the factor, then the numerator times it.
  function rewritten(numerator, denominator, scaled, common) {
    if (denominator === common) {
      return `${fraction(numerator, denominator)} ha gi\u00e0 denominatore ${written(common)}.`;
    }
    const factor = String(Number(common) / Number(denominator));
    return `${chain(fraction(numerator, denominator), fraction(scaled, common))}, perch\u00e9 ` +
           `${chain(formula(written(common), ":", written(denominator)), written(factor))} e ` +
           `${chain(formula(bracketed(numerator), "\u00d7", written(factor)), written(scaled))}.`;
  }

  // The sum of the scaled numerators over the common denominator: a negative second term is
  // taken away, as a teacher writes it. The two fractions added may go on two lines, after the
  // "+", where they are long.
  function added(sum) {
    const common = sum.commonDenominator;
    const second = sum.secondScaledNumerator;
    const negative = second.startsWith("-");
    const numerators = formula(written(sum.firstScaledNumerator), negative ? "\u2212" : "+",
                               written(negative ? second.slice(1) : second));
    return `La somma: ${chain(`${formula(fraction(sum.firstScaledNumerator, common), "+")} ` +
                              bracketed(second, fraction(second, common)),
                              `(${numerators})/${written(common)}`,
                              fraction(sum.sumNumerator, common))}.`;
  }

  // The sum in lowest terms, where it is not already, and whole where it is a whole number.
  function reduced(sum) {
    const numerator = BigInt(sum.sumNumerator);
    const denominator = BigInt(sum.commonDenominator);
    const shown = fraction(sum.sumNumerator, sum.commonDenominator);
    const unreduced = "Il programma scrive la somma senza ridurla.";
    if (denominator === 1n) {
      return [`${chain(shown, written(numerator))}.`];
    }
    if (numerator === 0n) {
      return [`${chain(shown, "0")}: una frazione con numeratore 0 vale 0. ${unreduced}`];
    }
    const divisor = greatestCommonDivisor(numerator, denominator);
    if (divisor === 1n) {
      return [];
    }
    const [top, bottom] = [numerator / divisor, denominator / divisor];
    const lowest = bottom === 1n ? written(top) : fraction(top, bottom);
    const absolute = numerator < 0n ? -numerator : numerator;
    const divided = (number, quotient) =>
      chain(formula(bracketed(number), ":", written(divisor)), written(quotient));
    return [
      `Ridotta ai minimi termini: ${chain(shown, lowest)}, perch\u00e9 ` +
      `${chain(`M.C.D.(${written(absolute)},${NO_BREAK}${written(denominator)})`,
               written(divisor))}, ` +
      `${divided(numerator, top)} e ${divided(denominator, bottom)}. ${unreduced}`,
    ];
  }

  // The steps of the working, each a sentence or two.
  function steps(outcome) {
    const { firstNumerator, firstDenominator, secondNumerator, secondDenominator, sum } = outcome;
    const larger = Math.max(Number(firstDenominator), Number(secondDenominator));
    const smaller = Math.min(Number(firstDenominator), Number(secondDenominator));
    const lines = [`Le frazioni: ${fraction(firstNumerator, firstDenominator)} e ` +
                   `${fraction(secondNumerator, secondDenominator)}.`];
    if (outcome.candidatesTested === "0") {
      lines.push(`I denominatori sono uguali: il denominatore comune \u00e8 ${written(larger)}, ` +
                 "e non serve cercarlo n\u00e9 riscrivere le frazioni.");
    } else {
      lines.push(...search(outcome, larger, smaller));
    }
    if (!sum) {
      return [...lines, ...tooLarge(outcome)];
    }

    const common = sum.commonDenominator;
    if (outcome.candidatesTested !== "0") {
      const denominators = `${written(firstDenominator)},${NO_BREAK}${written(secondDenominator)}`;
      lines.push("Il denominatore comune \u00e8 il minimo comune multiplo: " +
                 `${chain(`m.c.m.(${denominators})`, written(common))}. Ogni frazione diventa ` +
                 `una frazione equivalente con denominatore ${written(common)}.`);
      lines.push(rewritten(firstNumerator, firstDenominator, sum.firstScaledNumerator, common));
      lines.push(rewritten(secondNumerator, secondDenominator, sum.secondScaledNumerator, common));
    }
    lines.push(added(sum));
    return [...lines, ...reduced(sum)];
  }

  // A bar of whole units side by side, each cut into `denominator` parts, `|numerator|` of them
  // marked (as negative parts where the numerator is), and what it shows in words.
  function bar(numerator, denominator) {
    const n = Number(numerator);
    const d = Number(denominator);
    const marked = Math.abs(n);
    const wholes = Math.max(1, Math.ceil(marked / d));
    const negative = n < 0;
    const plural = marked === 1 ? "a" : "e";
    const kind = `${negative ? "barrat" : "colorat"}${plural}`;
    const shape = d === 1 ? (wholes === 1 ? "una barra intera" : `${wholes} barre intere`)
      : wholes === 1 ? `una barra divisa in ${d} parti`
        : `${wholes} barre, ciascuna divisa in ${d} parti`;
    // Bars of one part are marked whole, every one of them: they need no count.
    const which = marked === 0 ? "nessuna colorata" : d === 1 ? kind : `${marked} ${kind}`;
    return {
      label: fraction(numerator, denominator),
      wholes, parts: d, marked, negative,
      description: `${shape}, ${which}${negative ? `, perch\u00e9 negativ${plural}` : ""}`,
    };
  }

  function withinWholes(numerator, denominator) {
    return Math.abs(Number(numerator)) <= MOST_WHOLES * Number(denominator);
  }

  // The picture, as rows of bars: each fraction in its own parts, the same two in the common
  // denominator's parts, and the sum; none where there are too many parts to see, or wholes to
  // fit.
  function picture(outcome) {
    const { sum } = outcome;
    if (!sum || Number(sum.commonDenominator) > MOST_PARTS ||
        !withinWholes(outcome.firstNumerator, outcome.firstDenominator) ||
        !withinWholes(outcome.secondNumerator, outcome.secondDenominator) ||
        !withinWholes(sum.sumNumerator, sum.commonDenominator)) {
      return null;
    }
    const common = sum.commonDenominator;
    const own = { caption: "Le frazioni",
                  bars: [bar(outcome.firstNumerator, outcome.firstDenominator),
                         bar(outcome.secondNumerator, outcome.secondDenominator)] };
    const over = { caption: `Frazioni equivalenti con denominatore ${common}`,
                   bars: [bar(sum.firstScaledNumerator, common),
                          bar(sum.secondScaledNumerator, common)] };
    const added = { caption: "La somma", bars: [bar(sum.sumNumerator, common)] };
    // Equal denominators are already the common one: the fractions are not drawn twice.
    return outcome.candidatesTested === "0" ? [own, added] : [own, over, added];
  }

  // A run's outcome from the record the program hands over (console_web.cpp): decimal figures in
  // its order, kept as text (a scaled numerator may pass 2^53).
  function outcomeOfRecord(record) {
    const f = record.split(" ");
    return {
      firstNumerator: f[0], firstDenominator: f[1], secondNumerator: f[2],
      secondDenominator: f[3], candidatesTested: f[4],
      sum: f.length > 5 ? { commonDenominator: f[5], firstScaledNumerator: f[6],
                            secondScaledNumerator: f[7], sumNumerator: f[8] } : null,
    };
  }

  // The working of one run: its summary, its steps, and its picture (null where there is none).
  function workingOf(outcome) {
    return {
      summary: outcome.sum ? "Come si arriva al risultato"
        : "Perch\u00e9 il programma non d\u00e0 il risultato",
      steps: steps(outcome),
      picture: picture(outcome),
    };
  }

  exports.outcomeOfRecord = outcomeOfRecord;
  exports.workingOf = workingOf;
})(typeof exports === "object" ? exports : (self.sommaWorking = {}));
