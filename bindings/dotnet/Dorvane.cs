// SPDX-License-Identifier: MIT
// Dorvane.cs: the dorvane library for .NET, in one file. Add it to a project (it needs
// <AllowUnsafeBlocks>true</AllowUnsafeBlocks>, or mcs/csc -unsafe) and put the library where the
// runtime finds "dorvane": dorvane.dll beside the program on Windows (the 32-bit DLL needs a
// 32-bit process: <PlatformTarget>x86</PlatformTarget>), libdorvane.so on the library path on Linux.
// Needs Span<T>: .NET Core 2.1 or later, .NET 5 or later, Mono 6, or .NET Framework with the
// System.Memory package.
//
// Every result is bit for bit the value of the library's documented sequence of IEEE 754 double
// operations: each product, sum, quotient and square root rounded to double, no fused
// multiply-add, sums started at +0.0 in ascending index order; the same bits on every CPU. This
// file adds no arithmetic: it checks buffer lengths, calls `matrix` and turns a status into an
// exception.
//
// Matrices are row-major arrays of double: element (i, j) of an r-by-c matrix is at i*c + j.
// Each operation comes twice:
//   - with double[] arguments, returning new arrays (an input's length must be exactly
//     rows * cols);
//   - with ReadOnlySpan<double> inputs and Span<double> outputs, writing into the caller's
//     buffers (each span at least as long as its matrix; what lies beyond is not touched). An
//     output may be the same span as an input only where the library allows it (see README.md,
//     "Aliasing"); partial overlaps are outside the contract.
// A status other than MATRIX_OK throws the MatrixException subclass that names it; the outputs
// are then not to be used (on BadArgument and ShapeMismatch they are untouched). A buffer shorter
// than its matrix throws ArgumentException and a negative dimension ArgumentOutOfRangeException,
// before the library is called.
using System;
using System.Runtime.InteropServices;

namespace Dorvane
{
    /// <summary>The library's status codes (MATRIX_* in dorvane.h).</summary>
    public enum Status
    {
        Ok = 0,
        ZeroDivisor = 2,
        ZeroLeading = 4,
        ShapeMismatch = 8,
        BadArgument = 12,
        UnknownOperation = 16,
        NoMemory = 24,
    }

    /// <summary>A status other than MATRIX_OK: Status is the code, Operation the operation's
    /// character. Each status has its own subclass; a code that is no status gives this class.</summary>
    public class MatrixException : Exception
    {
        public Status Status { get; private set; }
        public char Operation { get; private set; }

        public MatrixException(Status status, char operation, string name, string meaning)
            : base(string.Format("{0} ({1}) from '{2}': {3}", name, (int)status, operation, meaning))
        {
            Status = status;
            Operation = operation;
        }

        /// <summary>The exception for a status returned by `matrix`, or null for Status.Ok.</summary>
        public static MatrixException FromStatus(int status, char operation)
        {
            switch ((Status)status)
            {
                case Status.Ok: return null;
                case Status.ZeroDivisor: return new ZeroDivisorException(operation);
                case Status.ZeroLeading: return new ZeroLeadingException(operation);
                case Status.ShapeMismatch: return new ShapeMismatchException(operation);
                case Status.BadArgument: return new BadArgumentException(operation);
                case Status.UnknownOperation: return new UnknownOperationException(operation);
                case Status.NoMemory: return new NoMemoryException(operation);
                default: return new MatrixException((Status)status, operation, "MATRIX_?", "not a status of the library");
            }
        }
    }

    /// <summary>MATRIX_ZERO_DIVISOR (2): a diagonal element to divide by is exactly zero (Inverse, Factorize).</summary>
    public sealed class ZeroDivisorException : MatrixException
    {
        public ZeroDivisorException(char operation)
            : base(Status.ZeroDivisor, operation, "MATRIX_ZERO_DIVISOR", "a diagonal element to divide by is exactly zero") { }
    }

    /// <summary>MATRIX_ZERO_LEADING (4): element (0, 0) of the operand of Factorize is exactly zero.</summary>
    public sealed class ZeroLeadingException : MatrixException
    {
        public ZeroLeadingException(char operation)
            : base(Status.ZeroLeading, operation, "MATRIX_ZERO_LEADING", "element (0, 0) of the operand is exactly zero") { }
    }

    /// <summary>MATRIX_SHAPE_MISMATCH (8): the dimensions do not fit the operation.</summary>
    public sealed class ShapeMismatchException : MatrixException
    {
        public ShapeMismatchException(char operation)
            : base(Status.ShapeMismatch, operation, "MATRIX_SHAPE_MISMATCH", "the dimensions do not fit the operation") { }
    }

    /// <summary>MATRIX_BAD_ARGUMENT (12): a dimension that must not be 0 is 0.</summary>
    public sealed class BadArgumentException : MatrixException
    {
        public BadArgumentException(char operation)
            : base(Status.BadArgument, operation, "MATRIX_BAD_ARGUMENT", "a required matrix is missing or a required dimension is 0") { }
    }

    /// <summary>MATRIX_UNKNOWN_OPERATION (16): no operation has this character (only from a raw call).</summary>
    public sealed class UnknownOperationException : MatrixException
    {
        public UnknownOperationException(char operation)
            : base(Status.UnknownOperation, operation, "MATRIX_UNKNOWN_OPERATION", "no operation has this character") { }
    }

    /// <summary>MATRIX_NO_MEMORY (24): the library could not obtain a scratch buffer.</summary>
    public sealed class NoMemoryException : MatrixException
    {
        public NoMemoryException(char operation)
            : base(Status.NoMemory, operation, "MATRIX_NO_MEMORY", "a scratch buffer could not be obtained") { }
    }

    /// <summary>The library's one export, as declared in dorvane.h.</summary>
    public static unsafe class Native
    {
        [DllImport("dorvane", EntryPoint = "matrix", CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int matrix(int op, double* a, uint aRows, uint aCols, double* b, uint bRows, uint bCols,
                                        double* result, double* result2, int* swaps);
    }

    /// <summary>Rows of a square matrix after Pivot or Triangularize, the companion after the same
    /// row operations (null without a companion) and the number of row exchanges.</summary>
    public sealed class RowsResult
    {
        public double[] Matrix;
        public double[] Companion;
        public int Swaps;
    }

    /// <summary>The Householder reduction A = Q * R: Q is m-by-m, R is m-by-n.</summary>
    public sealed class QrResult
    {
        public double[] Q;
        public double[] R;
    }

    /// <summary>The eleven operations of dorvane. Every method may also throw ArgumentException
    /// (a buffer shorter than its matrix, an array whose length is not its matrix's) and
    /// ArgumentOutOfRangeException (a negative dimension) before the library is called, and
    /// DllNotFoundException when the library cannot be loaded.</summary>
    public static unsafe class Matrix
    {
        // Matrices without elements still hand the library a valid pointer (a 0-by-0 inverse, a
        // companion without columns); nothing is read from it or written to it.
        static readonly double[] Spare = new double[1];

        static long Size(int rows, int cols, string what)
        {
            if (rows < 0) throw new ArgumentOutOfRangeException(what, "negative number of rows: " + rows);
            if (cols < 0) throw new ArgumentOutOfRangeException(what, "negative number of columns: " + cols);
            return (long)rows * cols;
        }

        static void Holds(int length, int rows, int cols, string what)
        {
            long size = Size(rows, cols, what);
            if (length < size)
                throw new ArgumentException(string.Format("{0} holds {1} values, fewer than its {2}-by-{3} matrix", what, length, rows, cols), what);
        }

        static void Exactly(double[] array, int rows, int cols, string what)
        {
            if (array == null) throw new ArgumentNullException(what);
            long size = Size(rows, cols, what);
            if (array.Length != size)
                throw new ArgumentException(string.Format("{0} holds {1} values, not the {2} of a {3}-by-{4} matrix", what, array.Length, size, rows, cols), what);
        }

        static ReadOnlySpan<double> Valid(ReadOnlySpan<double> span) { return span.IsEmpty ? new ReadOnlySpan<double>(Spare) : span; }
        static Span<double> Valid(Span<double> span) { return span.IsEmpty ? new Span<double>(Spare) : span; }

        // One call of `matrix`; withB and withResult2 say whether b and result2 are passed or null.
        static int Run(char op, ReadOnlySpan<double> a, int aRows, int aCols, bool withB, ReadOnlySpan<double> b, int bRows, int bCols,
                       Span<double> result, bool withResult2, Span<double> result2)
        {
            int swaps = 0;
            int status;
            fixed (double* pa = &MemoryMarshal.GetReference(Valid(a)))
            fixed (double* pb = &MemoryMarshal.GetReference(Valid(b)))
            fixed (double* pr = &MemoryMarshal.GetReference(Valid(result)))
            fixed (double* pr2 = &MemoryMarshal.GetReference(Valid(result2)))
            {
                status = Native.matrix(op, pa, (uint)aRows, (uint)aCols, withB ? pb : null, (uint)bRows, (uint)bCols,
                                       pr, withResult2 ? pr2 : null, &swaps);
            }
            MatrixException error = MatrixException.FromStatus(status, op);
            if (error != null) throw error;
            return swaps;
        }

        /// <summary>result = a + b, element by element (each one rounded IEEE sum); all rows-by-cols.
        /// Throws BadArgumentException when rows or cols is 0.</summary>
        public static void Add(ReadOnlySpan<double> a, ReadOnlySpan<double> b, int rows, int cols, Span<double> result)
        {
            Holds(a.Length, rows, cols, "a"); Holds(b.Length, rows, cols, "b"); Holds(result.Length, rows, cols, "result");
            Run('+', a, rows, cols, true, b, rows, cols, result, false, default(Span<double>));
        }

        /// <summary>a + b, element by element, as a new array. Throws BadArgumentException when rows or cols is 0.</summary>
        public static double[] Add(double[] a, double[] b, int rows, int cols)
        {
            Exactly(a, rows, cols, "a"); Exactly(b, rows, cols, "b");
            double[] result = new double[a.Length];
            Add(a, b, rows, cols, result);
            return result;
        }

        /// <summary>result = a - b, element by element (each one rounded IEEE difference); all rows-by-cols.
        /// Throws BadArgumentException when rows or cols is 0.</summary>
        public static void Subtract(ReadOnlySpan<double> a, ReadOnlySpan<double> b, int rows, int cols, Span<double> result)
        {
            Holds(a.Length, rows, cols, "a"); Holds(b.Length, rows, cols, "b"); Holds(result.Length, rows, cols, "result");
            Run('-', a, rows, cols, true, b, rows, cols, result, false, default(Span<double>));
        }

        /// <summary>a - b, element by element, as a new array. Throws BadArgumentException when rows or cols is 0.</summary>
        public static double[] Subtract(double[] a, double[] b, int rows, int cols)
        {
            Exactly(a, rows, cols, "a"); Exactly(b, rows, cols, "b");
            double[] result = new double[a.Length];
            Subtract(a, b, rows, cols, result);
            return result;
        }

        /// <summary>result = scalar * m, each element multiplied once (one rounded IEEE product).
        /// Throws BadArgumentException when rows or cols is 0.</summary>
        public static void Scale(ReadOnlySpan<double> m, int rows, int cols, double scalar, Span<double> result)
        {
            Holds(m.Length, rows, cols, "m"); Holds(result.Length, rows, cols, "result");
            Run('.', m, rows, cols, true, new ReadOnlySpan<double>(&scalar, 1), 1, 1, result, false, default(Span<double>));
        }

        /// <summary>scalar * m as a new array. Throws BadArgumentException when rows or cols is 0.</summary>
        public static double[] Scale(double[] m, int rows, int cols, double scalar)
        {
            Exactly(m, rows, cols, "m");
            double[] result = new double[m.Length];
            Scale(m, rows, cols, scalar, result);
            return result;
        }

        /// <summary>result (aRows x bCols) = a (aRows x aCols) * b (bRows x bCols): each element the
        /// sum of the rounded products a[i,k] * b[k,j], started at +0.0 and added in ascending k, each
        /// addition rounded; no fused multiply-add. result may be the same span as a or b.
        /// Throws BadArgumentException when a dimension is 0, ShapeMismatchException when aCols != bRows,
        /// NoMemoryException when result is an operand and the scratch buffer cannot be had.</summary>
        public static void Multiply(ReadOnlySpan<double> a, int aRows, int aCols, ReadOnlySpan<double> b, int bRows, int bCols, Span<double> result)
        {
            Holds(a.Length, aRows, aCols, "a"); Holds(b.Length, bRows, bCols, "b"); Holds(result.Length, aRows, bCols, "result");
            Run('*', a, aRows, aCols, true, b, bRows, bCols, result, false, default(Span<double>));
        }

        /// <summary>a * b as a new aRows-by-bCols array. Throws BadArgumentException when a dimension
        /// is 0, ShapeMismatchException when aCols != bRows.</summary>
        public static double[] Multiply(double[] a, int aRows, int aCols, double[] b, int bRows, int bCols)
        {
            Exactly(a, aRows, aCols, "a"); Exactly(b, bRows, bCols, "b");
            double[] result = new double[(long)aRows * bCols];
            Multiply(a, aRows, aCols, b, bRows, bCols, result);
            return result;
        }

        /// <summary>result = the transpose of the square m; values move bit for bit. result may be
        /// the same span as m (in place). Throws BadArgumentException when m is 0-by-0,
        /// ShapeMismatchException when it is not square.</summary>
        public static void Transpose(ReadOnlySpan<double> m, int rows, int cols, Span<double> result)
        {
            Holds(m.Length, rows, cols, "m"); Holds(result.Length, cols, rows, "result");
            Run('x', m, rows, cols, false, default(ReadOnlySpan<double>), 0, 0, result, false, default(Span<double>));
        }

        /// <summary>The transpose of the square m as a new array. Throws BadArgumentException when m
        /// is 0-by-0, ShapeMismatchException when it is not square.</summary>
        public static double[] Transpose(double[] m, int rows, int cols)
        {
            Exactly(m, rows, cols, "m");
            double[] result = new double[m.Length];
            Transpose(m, rows, cols, result);
            return result;
        }

        static int Rows(char op, ReadOnlySpan<double> m, int rows, int cols, Span<double> result, bool withCompanion,
                        ReadOnlySpan<double> companion, int companionRows, int companionCols, Span<double> companionResult)
        {
            Holds(m.Length, rows, cols, "m"); Holds(result.Length, rows, cols, "result");
            if (withCompanion)
            {
                Holds(companion.Length, companionRows, companionCols, "companion");
                Holds(companionResult.Length, companionRows, companionCols, "companionResult");
            }
            return Run(op, m, rows, cols, withCompanion, companion, companionRows, companionCols, result, withCompanion, companionResult);
        }

        static RowsResult Rows(char op, double[] m, int rows, int cols, double[] companion, int companionRows, int companionCols)
        {
            Exactly(m, rows, cols, "m");
            RowsResult rowsResult = new RowsResult { Matrix = new double[m.Length] };
            if (companion != null)
            {
                Exactly(companion, companionRows, companionCols, "companion");
                rowsResult.Companion = new double[companion.Length];
            }
            rowsResult.Swaps = Rows(op, m, rows, cols, rowsResult.Matrix, companion != null, companion, companionRows, companionCols,
                                    rowsResult.Companion);
            return rowsResult;
        }

        /// <summary>Partial-pivoting row exchanges of the square m (n-by-n, n may be 0), column by
        /// column, without elimination; rows move bit for bit. Returns the number of exchanges.
        /// Throws ShapeMismatchException when m is not square, NoMemoryException.</summary>
        public static int Pivot(ReadOnlySpan<double> m, int rows, int cols, Span<double> result)
        {
            return Rows('v', m, rows, cols, result, false, default(ReadOnlySpan<double>), 0, 0, default(Span<double>));
        }

        /// <summary>As Pivot, and the companion (n rows, any number of columns) gets the same
        /// exchanges into companionResult. Throws ShapeMismatchException when m is not square or
        /// the companion has not n rows, NoMemoryException.</summary>
        public static int Pivot(ReadOnlySpan<double> m, int rows, int cols, Span<double> result,
                                ReadOnlySpan<double> companion, int companionRows, int companionCols, Span<double> companionResult)
        {
            return Rows('v', m, rows, cols, result, true, companion, companionRows, companionCols, companionResult);
        }

        /// <summary>Pivot into new arrays (RowsResult.Companion is null). Throws
        /// ShapeMismatchException, NoMemoryException.</summary>
        public static RowsResult Pivot(double[] m, int rows, int cols)
        {
            return Rows('v', m, rows, cols, null, 0, 0);
        }

        /// <summary>Pivot of m and its companion into new arrays. Throws ShapeMismatchException,
        /// NoMemoryException.</summary>
        public static RowsResult Pivot(double[] m, int rows, int cols, double[] companion, int companionRows, int companionCols)
        {
            if (companion == null) throw new ArgumentNullException("companion");
            return Rows('v', m, rows, cols, companion, companionRows, companionCols);
        }

        /// <summary>Gaussian elimination of the square m with partial pivoting to upper-triangular
        /// form: for each pivot p and each row below it the factor -(x / p), then x + pivot_row * factor,
        /// each operation rounded; residues below the diagonal are left. Returns the number of row
        /// exchanges. Throws ShapeMismatchException when m is not square, NoMemoryException.</summary>
        public static int Triangularize(ReadOnlySpan<double> m, int rows, int cols, Span<double> result)
        {
            return Rows('t', m, rows, cols, result, false, default(ReadOnlySpan<double>), 0, 0, default(Span<double>));
        }

        /// <summary>As Triangularize, and the companion gets the same row operations into
        /// companionResult. Throws ShapeMismatchException when m is not square or the companion has
        /// not n rows, NoMemoryException.</summary>
        public static int Triangularize(ReadOnlySpan<double> m, int rows, int cols, Span<double> result,
                                        ReadOnlySpan<double> companion, int companionRows, int companionCols, Span<double> companionResult)
        {
            return Rows('t', m, rows, cols, result, true, companion, companionRows, companionCols, companionResult);
        }

        /// <summary>Triangularize into new arrays (RowsResult.Companion is null). Throws
        /// ShapeMismatchException, NoMemoryException.</summary>
        public static RowsResult Triangularize(double[] m, int rows, int cols)
        {
            return Rows('t', m, rows, cols, null, 0, 0);
        }

        /// <summary>Triangularize of m and its companion into new arrays. Throws ShapeMismatchException,
        /// NoMemoryException.</summary>
        public static RowsResult Triangularize(double[] m, int rows, int cols, double[] companion, int companionRows, int companionCols)
        {
            if (companion == null) throw new ArgumentNullException("companion");
            return Rows('t', m, rows, cols, companion, companionRows, companionCols);
        }

        /// <summary>The determinant of the square m (at least 1 by 1): the product of the diagonal
        /// after Triangularize, negated for an odd number of exchanges. Throws BadArgumentException
        /// when m is 0-by-0, ShapeMismatchException when it is not square, NoMemoryException.</summary>
        public static double Determinant(ReadOnlySpan<double> m, int rows, int cols)
        {
            Holds(m.Length, rows, cols, "m");
            double det = 0;
            Run('d', m, rows, cols, false, default(ReadOnlySpan<double>), 0, 0, new Span<double>(&det, 1), false, default(Span<double>));
            return det;
        }

        /// <summary>The determinant of the square m (array form; see the span form).</summary>
        public static double Determinant(double[] m, int rows, int cols)
        {
            Exactly(m, rows, cols, "m");
            return Determinant(new ReadOnlySpan<double>(m), rows, cols);
        }

        /// <summary>result = the inverse of the square m (0-by-0 allowed): Triangularize with the
        /// identity as companion, then back substitution column by column, each operation rounded.
        /// result may be the same span as m. Throws ZeroDivisorException when a diagonal element after
        /// elimination is exactly zero, ShapeMismatchException when m is not square, NoMemoryException.</summary>
        public static void Inverse(ReadOnlySpan<double> m, int rows, int cols, Span<double> result)
        {
            Holds(m.Length, rows, cols, "m"); Holds(result.Length, rows, cols, "result");
            Run('i', m, rows, cols, false, default(ReadOnlySpan<double>), 0, 0, result, false, default(Span<double>));
        }

        /// <summary>The inverse of the square m as a new array (see the span form).</summary>
        public static double[] Inverse(double[] m, int rows, int cols)
        {
            Exactly(m, rows, cols, "m");
            double[] result = new double[m.Length];
            Inverse(m, rows, cols, result);
            return result;
        }

        /// <summary>result = Doolittle factorization of the square m without pivoting, L and U packed:
        /// unit lower L strictly below the diagonal, U on and above it. result may be the same span as m.
        /// Throws ZeroLeadingException when m[0,0] is zero, ZeroDivisorException when a later
        /// diagonal element of U that must be divided by is zero, BadArgumentException when m is
        /// 0-by-0, ShapeMismatchException when it is not square.</summary>
        public static void Factorize(ReadOnlySpan<double> m, int rows, int cols, Span<double> result)
        {
            Holds(m.Length, rows, cols, "m"); Holds(result.Length, rows, cols, "result");
            Run('f', m, rows, cols, false, default(ReadOnlySpan<double>), 0, 0, result, false, default(Span<double>));
        }

        /// <summary>The packed L\U factorization as a new array (see the span form).</summary>
        public static double[] Factorize(double[] m, int rows, int cols)
        {
            Exactly(m, rows, cols, "m");
            double[] result = new double[m.Length];
            Factorize(m, rows, cols, result);
            return result;
        }

        /// <summary>Householder reduction of m (rows-by-cols, cols &lt;= rows): q (rows x rows) the
        /// explicit product of the reflectors, r (rows x cols) with A = Q * R; r's diagonal is negative
        /// (zero where a column has nothing left to reduce), residues below it are kept. With cols = 0
        /// nothing is written (q keeps what it held). Throws ShapeMismatchException when cols &gt; rows,
        /// NoMemoryException.</summary>
        public static void Householder(ReadOnlySpan<double> m, int rows, int cols, Span<double> q, Span<double> r)
        {
            Holds(m.Length, rows, cols, "m"); Holds(q.Length, rows, rows, "q"); Holds(r.Length, rows, cols, "r");
            Run('h', m, rows, cols, false, default(ReadOnlySpan<double>), 0, 0, q, true, r);
        }

        /// <summary>Householder reduction into new arrays; Q starts as the identity, so cols = 0
        /// gives Q = I. Throws ShapeMismatchException when cols &gt; rows, NoMemoryException.</summary>
        public static QrResult Householder(double[] m, int rows, int cols)
        {
            Exactly(m, rows, cols, "m");
            QrResult qr = new QrResult { Q = new double[(long)rows * rows], R = new double[m.Length] };
            for (int i = 0; i < rows; i++) qr.Q[(long)i * rows + i] = 1.0;
            Householder(m, rows, cols, qr.Q, qr.R);
            return qr;
        }
    }
}
