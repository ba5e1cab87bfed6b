// SPDX-License-Identifier: MIT
// Dorvane.cs: the dorvane library for .NET, in one file. Add it to a project (it needs
// <AllowUnsafeBlocks>true</AllowUnsafeBlocks>, or mcs/csc -unsafe) and put the library where the
// runtime finds "dorvane": dorvane.dll beside the program on Windows (the 32-bit DLL needs a
// 32-bit process: <PlatformTarget>x86</PlatformTarget>), libdorvane.so on the library path on Linux.
// It needs nothing beyond mscorlib of the .NET Framework 4.7.2 reference assemblies: it compiles
// for the .NET Framework 4.7.2 or later, .NET Core, .NET 5 or later and Mono, and the NuGet
// package's assembly (lib/net472) is this file compiled so.
//
// Every result is bit for bit the value of the library's documented sequence of IEEE 754 double
// operations: each product, sum, quotient and square root rounded to double, no fused
// multiply-add, sums started at +0.0 in ascending index order; the same bits on every CPU. This
// file adds no arithmetic: it checks buffer lengths, calls `matrix` and turns a status into an
// exception.
//
// Matrices are row-major arrays of double: element (i, j) of an r-by-c matrix is at i*c + j.
// Each operation comes in these forms:
//   - with double[] arguments, returning new arrays (an input's length must be exactly
//     rows * cols);
//   - with double* buffers and their lengths in elements, reading and writing the caller's own
//     memory (a pinned array, stackalloc, native memory): each buffer at least as long as its
//     matrix, and what lies beyond is not touched; a buffer may be null only where its matrix has
//     no elements;
//   - with ReadOnlySpan<double> inputs and Span<double> outputs, the same as the pointer form,
//     when the project defines the compilation symbol DORVANE_SPAN (<DefineConstants> in a
//     .csproj, mcs/csc -define:DORVANE_SPAN). Span<T> is in .NET Core 2.1 and later, .NET 5 and
//     later and Mono; the .NET Framework has it from the System.Memory package only. The NuGet
//     package's assembly has no span forms, so that it needs System.Memory nowhere.
// An output may be the same buffer as an input only where the library allows it (see README.md,
// "Aliasing"); partial overlaps are outside the contract.
// A status other than MATRIX_OK throws the MatrixException subclass that names it; the outputs
// are then not to be used (on BadArgument and ShapeMismatch they are untouched). A buffer shorter
// than its matrix throws ArgumentException, a negative dimension or length
// ArgumentOutOfRangeException and a null array or pointer ArgumentNullException, before the
// library is called.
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
    /// (a buffer shorter than its matrix, an array whose length is not its matrix's),
    /// ArgumentOutOfRangeException (a negative dimension or length) and ArgumentNullException (a
    /// null array, or a null pointer for a matrix with elements) before the library is called, and
    /// DllNotFoundException when the library cannot be loaded.</summary>
    public static unsafe partial class Matrix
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

        // A caller's buffer: at least as long as its matrix, and a pointer unless the matrix is empty.
        static void Holds(double* buffer, long length, int rows, int cols, string what)
        {
            long size = Size(rows, cols, what);
            if (length < 0) throw new ArgumentOutOfRangeException(what, "negative length: " + length);
            if (length < size)
                throw new ArgumentException(string.Format("{0} holds {1} values, fewer than its {2}-by-{3} matrix", what, length, rows, cols), what);
            if (buffer == null && size > 0) throw new ArgumentNullException(what);
        }

        // An array argument: exactly its matrix.
        static void Exactly(double[] array, int rows, int cols, string what)
        {
            if (array == null) throw new ArgumentNullException(what);
            long size = Size(rows, cols, what);
            if (array.Length != size)
                throw new ArgumentException(string.Format("{0} holds {1} values, not the {2} of a {3}-by-{4} matrix", what, array.Length, size, rows, cols), what);
        }

        // One call of `matrix`, after the checks; every form of every operation ends here. withB and
        // withResult2 say whether b and result2 are passed (a null pointer then stands for a
        // matrix without elements) or null. Returns the number of row exchanges.
        static int Call(char op, double* a, int aRows, int aCols, bool withB, double* b, int bRows, int bCols,
                        double* result, bool withResult2, double* result2)
        {
            int swaps = 0;
            int status;
            fixed (double* spare = Spare)
            {
                status = Native.matrix(op, a != null ? a : spare, (uint)aRows, (uint)aCols,
                                       withB ? (b != null ? b : spare) : null, (uint)bRows, (uint)bCols,
                                       result != null ? result : spare,
                                       withResult2 ? (result2 != null ? result2 : spare) : null, &swaps);
            }
            MatrixException error = MatrixException.FromStatus(status, op);
            if (error != null) throw error;
            return swaps;
        }

        // --- Pointer forms: the caller's buffers with their lengths in elements.

        /// <summary>result = a + b, element by element (each one rounded IEEE sum); all rows-by-cols.
        /// Throws BadArgumentException when rows or cols is 0.</summary>
        public static void Add(double* a, long aLength, double* b, long bLength, int rows, int cols, double* result, long resultLength)
        {
            Holds(a, aLength, rows, cols, "a"); Holds(b, bLength, rows, cols, "b"); Holds(result, resultLength, rows, cols, "result");
            Call('+', a, rows, cols, true, b, rows, cols, result, false, null);
        }

        /// <summary>result = a - b, element by element (each one rounded IEEE difference); all rows-by-cols.
        /// Throws BadArgumentException when rows or cols is 0.</summary>
        public static void Subtract(double* a, long aLength, double* b, long bLength, int rows, int cols, double* result, long resultLength)
        {
            Holds(a, aLength, rows, cols, "a"); Holds(b, bLength, rows, cols, "b"); Holds(result, resultLength, rows, cols, "result");
            Call('-', a, rows, cols, true, b, rows, cols, result, false, null);
        }

        /// <summary>result = scalar * m, each element multiplied once (one rounded IEEE product).
        /// Throws BadArgumentException when rows or cols is 0.</summary>
        public static void Scale(double* m, long mLength, int rows, int cols, double scalar, double* result, long resultLength)
        {
            Holds(m, mLength, rows, cols, "m"); Holds(result, resultLength, rows, cols, "result");
            Call('.', m, rows, cols, true, &scalar, 1, 1, result, false, null);
        }

        /// <summary>result (aRows x bCols) = a (aRows x aCols) * b (bRows x bCols): each element the
        /// sum of the rounded products a[i,k] * b[k,j], started at +0.0 and added in ascending k, each
        /// addition rounded; no fused multiply-add. result may be the same buffer as a or b.
        /// Throws BadArgumentException when a dimension is 0, ShapeMismatchException when aCols != bRows,
        /// NoMemoryException when result is an operand and the scratch buffer cannot be had.</summary>
        public static void Multiply(double* a, long aLength, int aRows, int aCols, double* b, long bLength, int bRows, int bCols,
                                    double* result, long resultLength)
        {
            Holds(a, aLength, aRows, aCols, "a"); Holds(b, bLength, bRows, bCols, "b"); Holds(result, resultLength, aRows, bCols, "result");
            Call('*', a, aRows, aCols, true, b, bRows, bCols, result, false, null);
        }

        /// <summary>result = the transpose of the square m; values move bit for bit. result may be
        /// the same buffer as m (in place). Throws BadArgumentException when m is 0-by-0,
        /// ShapeMismatchException when it is not square.</summary>
        public static void Transpose(double* m, long mLength, int rows, int cols, double* result, long resultLength)
        {
            Holds(m, mLength, rows, cols, "m"); Holds(result, resultLength, cols, rows, "result");
            Call('x', m, rows, cols, false, null, 0, 0, result, false, null);
        }

        static int Rows(char op, double* m, long mLength, int rows, int cols, double* result, long resultLength, bool withCompanion,
                        double* companion, long companionLength, int companionRows, int companionCols,
                        double* companionResult, long companionResultLength)
        {
            Holds(m, mLength, rows, cols, "m"); Holds(result, resultLength, rows, cols, "result");
            if (withCompanion)
            {
                Holds(companion, companionLength, companionRows, companionCols, "companion");
                Holds(companionResult, companionResultLength, companionRows, companionCols, "companionResult");
            }
            return Call(op, m, rows, cols, withCompanion, companion, companionRows, companionCols, result, withCompanion, companionResult);
        }

        /// <summary>Partial-pivoting row exchanges of the square m (n-by-n, n may be 0), column by
        /// column, without elimination; rows move bit for bit. Returns the number of exchanges.
        /// Throws ShapeMismatchException when m is not square, NoMemoryException.</summary>
        public static int Pivot(double* m, long mLength, int rows, int cols, double* result, long resultLength)
        {
            return Rows('v', m, mLength, rows, cols, result, resultLength, false, null, 0, 0, 0, null, 0);
        }

        /// <summary>As Pivot, and the companion (n rows, any number of columns) gets the same
        /// exchanges into companionResult. Throws ShapeMismatchException when m is not square or
        /// the companion has not n rows, NoMemoryException.</summary>
        public static int Pivot(double* m, long mLength, int rows, int cols, double* result, long resultLength,
                                double* companion, long companionLength, int companionRows, int companionCols,
                                double* companionResult, long companionResultLength)
        {
            return Rows('v', m, mLength, rows, cols, result, resultLength, true, companion, companionLength, companionRows, companionCols,
                        companionResult, companionResultLength);
        }

        /// <summary>Gaussian elimination of the square m with partial pivoting to upper-triangular
        /// form: for each pivot p and each row below it the factor -(x / p), then x + pivot_row * factor,
        /// each operation rounded; residues below the diagonal are left. Returns the number of row
        /// exchanges. Throws ShapeMismatchException when m is not square, NoMemoryException.</summary>
        public static int Triangularize(double* m, long mLength, int rows, int cols, double* result, long resultLength)
        {
            return Rows('t', m, mLength, rows, cols, result, resultLength, false, null, 0, 0, 0, null, 0);
        }

        /// <summary>As Triangularize, and the companion gets the same row operations into
        /// companionResult. Throws ShapeMismatchException when m is not square or the companion has
        /// not n rows, NoMemoryException.</summary>
        public static int Triangularize(double* m, long mLength, int rows, int cols, double* result, long resultLength,
                                        double* companion, long companionLength, int companionRows, int companionCols,
                                        double* companionResult, long companionResultLength)
        {
            return Rows('t', m, mLength, rows, cols, result, resultLength, true, companion, companionLength, companionRows, companionCols,
                        companionResult, companionResultLength);
        }

        /// <summary>The determinant of the square m (at least 1 by 1): the product of the diagonal
        /// after Triangularize, negated for an odd number of exchanges. Throws BadArgumentException
        /// when m is 0-by-0, ShapeMismatchException when it is not square, NoMemoryException.</summary>
        public static double Determinant(double* m, long mLength, int rows, int cols)
        {
            Holds(m, mLength, rows, cols, "m");
            double det = 0;
            Call('d', m, rows, cols, false, null, 0, 0, &det, false, null);
            return det;
        }

        /// <summary>result = the inverse of the square m (0-by-0 allowed): Triangularize with the
        /// identity as companion, then back substitution column by column, each operation rounded.
        /// result may be the same buffer as m. Throws ZeroDivisorException when a diagonal element after
        /// elimination is exactly zero, ShapeMismatchException when m is not square, NoMemoryException.</summary>
        public static void Inverse(double* m, long mLength, int rows, int cols, double* result, long resultLength)
        {
            Holds(m, mLength, rows, cols, "m"); Holds(result, resultLength, rows, cols, "result");
            Call('i', m, rows, cols, false, null, 0, 0, result, false, null);
        }

        /// <summary>result = Doolittle factorization of the square m without pivoting, L and U packed:
        /// unit lower L strictly below the diagonal, U on and above it. result may be the same buffer as m.
        /// Throws ZeroLeadingException when m[0,0] is zero, ZeroDivisorException when a later
        /// diagonal element of U that must be divided by is zero, BadArgumentException when m is
        /// 0-by-0, ShapeMismatchException when it is not square.</summary>
        public static void Factorize(double* m, long mLength, int rows, int cols, double* result, long resultLength)
        {
            Holds(m, mLength, rows, cols, "m"); Holds(result, resultLength, rows, cols, "result");
            Call('f', m, rows, cols, false, null, 0, 0, result, false, null);
        }

        /// <summary>Householder reduction of m (rows-by-cols, cols &lt;= rows): q (rows x rows) the
        /// explicit product of the reflectors, r (rows x cols) with A = Q * R; r's diagonal is negative
        /// (zero where a column has nothing left to reduce), residues below it are kept. With cols = 0
        /// nothing is written (q keeps what it held). Throws ShapeMismatchException when cols &gt; rows,
        /// NoMemoryException.</summary>
        public static void Householder(double* m, long mLength, int rows, int cols, double* q, long qLength, double* r, long rLength)
        {
            Holds(m, mLength, rows, cols, "m"); Holds(q, qLength, rows, rows, "q"); Holds(r, rLength, rows, cols, "r");
            Call('h', m, rows, cols, false, null, 0, 0, q, true, r);
        }

        // --- Array forms: new arrays back.

        /// <summary>a + b, element by element, as a new array. Throws BadArgumentException when rows or cols is 0.</summary>
        public static double[] Add(double[] a, double[] b, int rows, int cols)
        {
            Exactly(a, rows, cols, "a"); Exactly(b, rows, cols, "b");
            double[] result = new double[a.Length];
            fixed (double* pa = a, pb = b, pr = result) Add(pa, a.Length, pb, b.Length, rows, cols, pr, result.Length);
            return result;
        }

        /// <summary>a - b, element by element, as a new array. Throws BadArgumentException when rows or cols is 0.</summary>
        public static double[] Subtract(double[] a, double[] b, int rows, int cols)
        {
            Exactly(a, rows, cols, "a"); Exactly(b, rows, cols, "b");
            double[] result = new double[a.Length];
            fixed (double* pa = a, pb = b, pr = result) Subtract(pa, a.Length, pb, b.Length, rows, cols, pr, result.Length);
            return result;
        }

        /// <summary>scalar * m as a new array. Throws BadArgumentException when rows or cols is 0.</summary>
        public static double[] Scale(double[] m, int rows, int cols, double scalar)
        {
            Exactly(m, rows, cols, "m");
            double[] result = new double[m.Length];
            fixed (double* pm = m, pr = result) Scale(pm, m.Length, rows, cols, scalar, pr, result.Length);
            return result;
        }

        /// <summary>a * b as a new aRows-by-bCols array. Throws BadArgumentException when a dimension
        /// is 0, ShapeMismatchException when aCols != bRows.</summary>
        public static double[] Multiply(double[] a, int aRows, int aCols, double[] b, int bRows, int bCols)
        {
            Exactly(a, aRows, aCols, "a"); Exactly(b, bRows, bCols, "b");
            double[] result = new double[(long)aRows * bCols];
            fixed (double* pa = a, pb = b, pr = result) Multiply(pa, a.Length, aRows, aCols, pb, b.Length, bRows, bCols, pr, result.Length);
            return result;
        }

        /// <summary>The transpose of the square m as a new array. Throws BadArgumentException when m
        /// is 0-by-0, ShapeMismatchException when it is not square.</summary>
        public static double[] Transpose(double[] m, int rows, int cols)
        {
            Exactly(m, rows, cols, "m");
            double[] result = new double[m.Length];
            fixed (double* pm = m, pr = result) Transpose(pm, m.Length, rows, cols, pr, result.Length);
            return result;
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
            fixed (double* pm = m, pr = rowsResult.Matrix, pc = companion, pcr = rowsResult.Companion)
            {
                rowsResult.Swaps = Rows(op, pm, m.Length, rows, cols, pr, m.Length, companion != null,
                                        pc, companion != null ? companion.Length : 0, companionRows, companionCols,
                                        pcr, companion != null ? companion.Length : 0);
            }
            return rowsResult;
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

        /// <summary>The determinant of the square m (see the pointer form).</summary>
        public static double Determinant(double[] m, int rows, int cols)
        {
            Exactly(m, rows, cols, "m");
            fixed (double* pm = m) return Determinant(pm, m.Length, rows, cols);
        }

        /// <summary>The inverse of the square m as a new array (see the pointer form).</summary>
        public static double[] Inverse(double[] m, int rows, int cols)
        {
            Exactly(m, rows, cols, "m");
            double[] result = new double[m.Length];
            fixed (double* pm = m, pr = result) Inverse(pm, m.Length, rows, cols, pr, result.Length);
            return result;
        }

        /// <summary>The packed L\U factorization as a new array (see the pointer form).</summary>
        public static double[] Factorize(double[] m, int rows, int cols)
        {
            Exactly(m, rows, cols, "m");
            double[] result = new double[m.Length];
            fixed (double* pm = m, pr = result) Factorize(pm, m.Length, rows, cols, pr, result.Length);
            return result;
        }

        /// <summary>Householder reduction into new arrays; Q starts as the identity, so cols = 0
        /// gives Q = I. Throws ShapeMismatchException when cols &gt; rows, NoMemoryException.</summary>
        public static QrResult Householder(double[] m, int rows, int cols)
        {
            Exactly(m, rows, cols, "m");
            QrResult qr = new QrResult { Q = new double[(long)rows * rows], R = new double[m.Length] };
            for (int i = 0; i < rows; i++) qr.Q[(long)i * rows + i] = 1.0;
            fixed (double* pm = m, pq = qr.Q, pr = qr.R) Householder(pm, m.Length, rows, cols, pq, qr.Q.Length, pr, qr.R.Length);
            return qr;
        }
    }

#if DORVANE_SPAN
    // Span forms, for projects that define DORVANE_SPAN (Span<T>: .NET Core 2.1 and later, .NET 5
    // and later, Mono; the .NET Framework with the System.Memory package). Each pins its spans
    // and is the pointer form with the spans' lengths.
    public static unsafe partial class Matrix
    {
        /// <summary>result = a + b (see the pointer form).</summary>
        public static void Add(ReadOnlySpan<double> a, ReadOnlySpan<double> b, int rows, int cols, Span<double> result)
        {
            fixed (double* pa = &MemoryMarshal.GetReference(a), pb = &MemoryMarshal.GetReference(b), pr = &MemoryMarshal.GetReference(result))
                Add(pa, a.Length, pb, b.Length, rows, cols, pr, result.Length);
        }

        /// <summary>result = a - b (see the pointer form).</summary>
        public static void Subtract(ReadOnlySpan<double> a, ReadOnlySpan<double> b, int rows, int cols, Span<double> result)
        {
            fixed (double* pa = &MemoryMarshal.GetReference(a), pb = &MemoryMarshal.GetReference(b), pr = &MemoryMarshal.GetReference(result))
                Subtract(pa, a.Length, pb, b.Length, rows, cols, pr, result.Length);
        }

        /// <summary>result = scalar * m (see the pointer form).</summary>
        public static void Scale(ReadOnlySpan<double> m, int rows, int cols, double scalar, Span<double> result)
        {
            fixed (double* pm = &MemoryMarshal.GetReference(m), pr = &MemoryMarshal.GetReference(result))
                Scale(pm, m.Length, rows, cols, scalar, pr, result.Length);
        }

        /// <summary>result = a * b (see the pointer form); result may be the same span as a or b.</summary>
        public static void Multiply(ReadOnlySpan<double> a, int aRows, int aCols, ReadOnlySpan<double> b, int bRows, int bCols, Span<double> result)
        {
            fixed (double* pa = &MemoryMarshal.GetReference(a), pb = &MemoryMarshal.GetReference(b), pr = &MemoryMarshal.GetReference(result))
                Multiply(pa, a.Length, aRows, aCols, pb, b.Length, bRows, bCols, pr, result.Length);
        }

        /// <summary>result = the transpose of the square m (see the pointer form); in place allowed.</summary>
        public static void Transpose(ReadOnlySpan<double> m, int rows, int cols, Span<double> result)
        {
            fixed (double* pm = &MemoryMarshal.GetReference(m), pr = &MemoryMarshal.GetReference(result))
                Transpose(pm, m.Length, rows, cols, pr, result.Length);
        }

        /// <summary>Row exchanges of the square m (see the pointer form).</summary>
        public static int Pivot(ReadOnlySpan<double> m, int rows, int cols, Span<double> result)
        {
            fixed (double* pm = &MemoryMarshal.GetReference(m), pr = &MemoryMarshal.GetReference(result))
                return Pivot(pm, m.Length, rows, cols, pr, result.Length);
        }

        /// <summary>Row exchanges of the square m and its companion (see the pointer form).</summary>
        public static int Pivot(ReadOnlySpan<double> m, int rows, int cols, Span<double> result,
                                ReadOnlySpan<double> companion, int companionRows, int companionCols, Span<double> companionResult)
        {
            fixed (double* pm = &MemoryMarshal.GetReference(m), pr = &MemoryMarshal.GetReference(result),
                           pc = &MemoryMarshal.GetReference(companion), pcr = &MemoryMarshal.GetReference(companionResult))
                return Pivot(pm, m.Length, rows, cols, pr, result.Length, pc, companion.Length, companionRows, companionCols,
                             pcr, companionResult.Length);
        }

        /// <summary>Elimination to upper-triangular form (see the pointer form).</summary>
        public static int Triangularize(ReadOnlySpan<double> m, int rows, int cols, Span<double> result)
        {
            fixed (double* pm = &MemoryMarshal.GetReference(m), pr = &MemoryMarshal.GetReference(result))
                return Triangularize(pm, m.Length, rows, cols, pr, result.Length);
        }

        /// <summary>Elimination with a companion (see the pointer form).</summary>
        public static int Triangularize(ReadOnlySpan<double> m, int rows, int cols, Span<double> result,
                                        ReadOnlySpan<double> companion, int companionRows, int companionCols, Span<double> companionResult)
        {
            fixed (double* pm = &MemoryMarshal.GetReference(m), pr = &MemoryMarshal.GetReference(result),
                           pc = &MemoryMarshal.GetReference(companion), pcr = &MemoryMarshal.GetReference(companionResult))
                return Triangularize(pm, m.Length, rows, cols, pr, result.Length, pc, companion.Length, companionRows, companionCols,
                                     pcr, companionResult.Length);
        }

        /// <summary>The determinant of the square m (see the pointer form).</summary>
        public static double Determinant(ReadOnlySpan<double> m, int rows, int cols)
        {
            fixed (double* pm = &MemoryMarshal.GetReference(m))
                return Determinant(pm, m.Length, rows, cols);
        }

        /// <summary>result = the inverse of the square m (see the pointer form); in place allowed.</summary>
        public static void Inverse(ReadOnlySpan<double> m, int rows, int cols, Span<double> result)
        {
            fixed (double* pm = &MemoryMarshal.GetReference(m), pr = &MemoryMarshal.GetReference(result))
                Inverse(pm, m.Length, rows, cols, pr, result.Length);
        }

        /// <summary>result = the packed L\U factorization of m (see the pointer form); in place allowed.</summary>
        public static void Factorize(ReadOnlySpan<double> m, int rows, int cols, Span<double> result)
        {
            fixed (double* pm = &MemoryMarshal.GetReference(m), pr = &MemoryMarshal.GetReference(result))
                Factorize(pm, m.Length, rows, cols, pr, result.Length);
        }

        /// <summary>Householder reduction of m into q and r (see the pointer form).</summary>
        public static void Householder(ReadOnlySpan<double> m, int rows, int cols, Span<double> q, Span<double> r)
        {
            fixed (double* pm = &MemoryMarshal.GetReference(m), pq = &MemoryMarshal.GetReference(q), pr = &MemoryMarshal.GetReference(r))
                Householder(pm, m.Length, rows, cols, pq, q.Length, pr, r.Length);
        }
    }
#endif
}
